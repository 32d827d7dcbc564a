#include "app/features/call/desktop_room/desktop_room_views.h"

#include "app/features/call/desktop_room/desktop_room_style.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel* desktopRoomLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(style.color)));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

DesktopRoomConnectingView::DesktopRoomConnectingView(QWidget* parent)
    : QWidget(parent)
{
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(new CircularProgressIndicator(style.accent, style.spinnerStroke, style.spinnerDiameter, this), 0,
        Qt::AlignHCenter);
    layout->addSpacing(style.spinnerToTitle);
    layout->addWidget(desktopRoomLabel(title(), style.connectingTitle, this));
    layout->addSpacing(style.titleToHint);
    layout->addWidget(desktopRoomLabel(hint(), style.connectingHint, this));
    layout->addStretch();
}

QString DesktopRoomConnectingView::title()
{
    return QStringLiteral("Connecting to video room...");
}

QString DesktopRoomConnectingView::hint()
{
    return QStringLiteral("Please allow camera and microphone access");
}

void DesktopRoomConnectingView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), DesktopRoomStyle::standard().callBackground);
}

DesktopRoomErrorView::DesktopRoomErrorView(std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
{
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    auto* column = m_column = new QWidget(this);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(
        new MaterialIconView(MaterialIcon::error_outline, style.errorIconSize, style.errorIcon, column), 0,
        Qt::AlignHCenter);
    columnLayout->addSpacing(style.iconToText);
    m_message = desktopRoomLabel(QString(), style.errorText, column);
    columnLayout->addWidget(m_message);
    columnLayout->addSpacing(style.textToButton);
    m_back = new FilledButton(QStringLiteral("Go Back"), std::move(onBack), style.backButton, column);
    columnLayout->addWidget(m_back, 0, Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(style.errorPadding, style.errorPadding, style.errorPadding, style.errorPadding);
    layout->addStretch();
    layout->addWidget(column, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void DesktopRoomErrorView::setMessage(const QString& message)
{
    m_message->setText(message);
}

void DesktopRoomErrorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const DesktopRoomStyle& style = DesktopRoomStyle::standard();
    m_column->setFixedWidth(std::min(style.errorMaxWidth, std::max(0, width() - 2 * style.errorPadding)));
}

void DesktopRoomErrorView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), DesktopRoomStyle::standard().errorBackground);
}
