/*
 * Works out which password rules a text meets in one pass over its characters.
 */
#include "app/features/auth/password_rules.h"

const QString PasswordRules::kSpecialCharacters = QStringLiteral("!@#$%^&*(),.?\":{}|<>");

PasswordRules PasswordRules::of(const QString& password)
{
    PasswordRules rules;
    rules.hasMinLength = password.size() >= kMinLength;
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        // Only the ASCII ranges count, so "É" is no uppercase letter; |= keeps an earlier match.
        rules.hasUppercase |= u >= u'A' && u <= u'Z';
        rules.hasLowercase |= u >= u'a' && u <= u'z';
        rules.hasNumber |= u >= u'0' && u <= u'9';
        rules.hasSpecialChar |= kSpecialCharacters.contains(c);
    }
    return rules;
}
