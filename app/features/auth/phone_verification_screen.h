#pragma once

#include "app/widgets/placeholder_screen.h"

#include <functional>

// The step that confirms the account's mobile number. Placeholder until the sign-in area builds
// it: it keeps what its openers hand it.
class PhoneVerificationScreen : public PlaceholderScreen {
public:
    // onVerified runs once the phone counts as verified; onBack, when given, runs in place of
    // closing the screen.
    PhoneVerificationScreen(QString userId, QString sessionToken, std::function<void()> onVerified,
        std::function<void()> onBack = {}, QWidget* parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Verify Your Phone"), parent)
        , userId(std::move(userId))
        , sessionToken(std::move(sessionToken))
        , onVerified(std::move(onVerified))
        , onBack(std::move(onBack))
    {
        setObjectName(QStringLiteral("phoneVerificationScreen"));
    }

    const QString userId;
    const QString sessionToken;
    const std::function<void()> onVerified;
    const std::function<void()> onBack;
};
