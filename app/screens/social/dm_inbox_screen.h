#pragma once

#include "app/widgets/placeholder_screen.h"

#include <QVariantList>

// The direct-message inbox: conversations with friends, newest first. Standalone when opened as a
// screen of its own rather than as the shell's messages page. Placeholder until the social area
// builds it.
class DMInboxScreen : public PlaceholderScreen {
public:
    explicit DMInboxScreen(QVariantList contacts, bool isStandalone = false, QWidget* parent = nullptr)
        : PlaceholderScreen(
            QStringLiteral("Messages"), QStringLiteral("Your conversations with friends will be listed here."), parent)
        , contacts(std::move(contacts))
        , isStandalone(isStandalone)
    {
    }

    const QVariantList contacts;
    const bool isStandalone;
};
