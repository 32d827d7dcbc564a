#pragma once

#include <QCoro/QCoroTask>

// The short sound that tells a party its search has begun ("matchmaking_ping.wav").
namespace PartyPing {

// Hands the sound to the platform's short-sound player, which plays it to its end on its own;
// completes once it is playing. Any failure of the player is swallowed: the sound is a courtesy.
QCoro::Task<> play();

} // namespace PartyPing
