#pragma once

#include <QCoro/QCoroTask>

// The short sound that tells a party its search has begun ("matchmaking_ping.wav").
namespace PartyPing {

// Loads the sound into a new player and lets it play to its end on its own; completes once it
// is playing. Any failure of the player is swallowed: the sound is a courtesy.
QCoro::Task<> play();

} // namespace PartyPing
