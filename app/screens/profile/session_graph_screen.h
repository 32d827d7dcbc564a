#pragma once

#include "app/widgets/placeholder_screen.h"

// One past chat session: what it touched on and what was learnt. Placeholder until the profile
// area builds it.
class SessionGraphScreen : public PlaceholderScreen {
public:
    SessionGraphScreen(QString sessionId, QString sessionTitle, QWidget* parent = nullptr)
        : PlaceholderScreen(sessionTitle.isEmpty() ? QStringLiteral("Session") : sessionTitle,
            QStringLiteral("The topics and insights of this conversation will be shown here."), parent)
        , sessionId(std::move(sessionId))
        , sessionTitle(std::move(sessionTitle))
    {
    }

    const QString sessionId;
    const QString sessionTitle;
};
