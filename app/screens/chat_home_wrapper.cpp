#include "app/screens/chat_home_wrapper.h"

#include "app/core/navigation/app_navigator.h"
#include "app/features/account/ban_gate.h"
#include "app/features/chat/chat_home_screen.h"
#include "app/features/chat/chat_home_style.h"
#include "packages/design_system/foundation/filled_button.h"

#include <QVBoxLayout>

ChatHomeWrapper::ChatHomeWrapper(
    std::optional<QString> sessionId, std::optional<QString> initialMessage, QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Talvio"), parent)
    , sessionId(std::move(sessionId))
    , initialMessage(std::move(initialMessage))
{
    BanGate::attach(this);
    auto* open = new FilledButton(
        QStringLiteral("Chat with Talvio"),
        [this] {
            appNavigator().push(this,
                new ChatHomeScreen(this->sessionId.value_or(QString()), this->initialMessage.value_or(QString())));
        },
        ChatHomeStyle::current().sendButton, this);
    open->setObjectName(QStringLiteral("openCompanionChat"));
    if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
        column->addWidget(open, 0, Qt::AlignHCenter | Qt::AlignTop);
}
