/*
 * Turns a sign-in mode into its fixed text through a plain switch.
 */
#include "app/features/auth/auth_mode.h"

QString authModeName(AuthMode mode)
{
    switch (mode) {
    case AuthMode::initial:
        return QStringLiteral("AuthMode.initial");
    case AuthMode::email:
        return QStringLiteral("AuthMode.email");
    case AuthMode::password:
        return QStringLiteral("AuthMode.password");
    case AuthMode::signup:
        return QStringLiteral("AuthMode.signup");
    }
    // Reached only by a value outside the enum, which yields a null string.
    return {};
}
