#pragma once

// The states of the matchmaking waiting screen; its views are chosen by it.
enum class MatchmakingState { searching, matchPreview, waitingForPartner, matchFound, timeout, error };
