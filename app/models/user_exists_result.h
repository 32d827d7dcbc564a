#pragma once

#include <QString>

#include <optional>

// Whether an account exists for an e-mail address, asked before sign-in or sign-up.
struct UserExistsResult {
    bool exists = false;
    // The account exists but its e-mail address is not confirmed yet.
    bool needsVerification = false;
    std::optional<QString> userId;
    // Neither the backend nor the user pool could answer (offline, or both failed): exists and
    // needsVerification say nothing, and the caller should ask the user to try again.
    bool couldNotCheck = false;

    static UserExistsResult unchecked() { return UserExistsResult { false, false, std::nullopt, true }; }

    bool operator==(const UserExistsResult&) const = default;
};
