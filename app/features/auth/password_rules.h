#pragma once

#include <QString>

// The five rules of the password checklists. They only inform the user: the user pool decides
// what it accepts.
struct PasswordRules {
    bool hasMinLength = false;
    bool hasUppercase = false;
    bool hasLowercase = false;
    bool hasNumber = false;
    bool hasSpecialChar = false;

    static PasswordRules of(const QString& password);

    // The characters that count as special; a hyphen or an underscore does not.
    static const QString kSpecialCharacters;
    static constexpr int kMinLength = 8;

    bool operator==(const PasswordRules&) const = default;
};
