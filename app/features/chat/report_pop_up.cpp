#include "app/features/chat/report_pop_up.h"

#include "app/features/chat/chat_home_style.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/filled_button.h"

#include <QLabel>
#include <QVBoxLayout>

ReportPopUp::ReportPopUp(
    QString messageId, std::function<void(const QString&)> onResult, std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent)
    , m_messageId(std::move(messageId))
    , m_onResult(std::move(onResult))
    , m_onCancel(std::move(onCancel))
{
    const ChatHomeStyle style = ChatHomeStyle::current();
    setObjectName(QStringLiteral("reportPopUp"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#reportPopUp { background: %1; border-radius: 20px; }")
                      .arg(style.sheetBg.name(QColor::HexArgb)));
    auto* title = new QLabel(QStringLiteral("Report response"), this);
    title->setFont(style.sheetTitle.font());
    title->setStyleSheet(QStringLiteral("color: %1;").arg(style.sheetTitle.color.name(QColor::HexArgb)));
    auto* close = new FilledButton(
        QStringLiteral("Close"),
        [this] {
            HapticFeedback::lightImpact();
            if (m_onCancel)
                m_onCancel();
        },
        style.sendButton, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    column->addWidget(title);
    column->addWidget(close, 0, Qt::AlignRight);
    setMinimumWidth(320);
}
