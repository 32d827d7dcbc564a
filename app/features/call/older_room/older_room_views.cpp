/*
 * Widgets the older room stacks over its page, all taking colours and fonts from the shared
 * OlderRoomStyle::standard(). The joining page lays out child widgets, while the not-connected
 * page and the pill draw everything by hand in paintEvent. The pill alone holds state: setCount()
 * stores the number that both sizeHint() and paintEvent() work from, so their offsets must agree.
 */
#include "app/features/call/older_room/older_room_views.h"

#include "app/features/call/older_room/older_room_style.h"
#include "app/features/call/views/call_icons.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

OlderRoomLoadingView::OlderRoomLoadingView(QWidget* parent)
    : QWidget(parent)
{
    const OlderRoomStyle& style = OlderRoomStyle::standard();
    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    column->addStretch();
    column->addWidget(new CircularProgressIndicator(style.text, 3, 36, this), 0, Qt::AlignHCenter);
    auto* label = plainLabel(text(), this);
    label->setFont(style.loading.font());
    // The transparent background lets the page colour filled in by paintEvent show behind the
    // text.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(style.text.name()));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch();
}

void OlderRoomLoadingView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), OlderRoomStyle::standard().page);
}

OlderRoomNotConnectedView::OlderRoomNotConnectedView(QWidget* parent)
    : QWidget(parent)
{
}

void OlderRoomNotConnectedView::paintEvent(QPaintEvent*)
{
    const OlderRoomStyle& style = OlderRoomStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), style.page);
    // The icon's centre sits 20 above the middle to leave room for the text. In a height of 600 it
    // spans 240 to 320 and the text 332 to 360.
    const QRectF icon(width() / 2.0 - 40, height() / 2.0 - 60, 80, 80);
    CallIcons::paint(painter, icon, CallIcon::videocam_off, style.muted);
    painter.setFont(style.loading.font());
    painter.setPen(style.muted);
    painter.drawText(QRectF(0, icon.bottom() + 12, width(), 28), Qt::AlignCenter, QStringLiteral("Not connected"));
}

OlderRoomCountPill::OlderRoomCountPill(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OlderRoomCountPill::setCount(int count)
{
    m_count = count;
    updateGeometry();
    update();
}

QSize OlderRoomCountPill::sizeHint() const
{
    const QFontMetricsF metrics(OlderRoomStyle::standard().label.font());
    // Left inset, icon, gap, digits and right inset: digits 8 wide give 52. The first three add up
    // to the 32 at which paintEvent starts the text.
    return QSize(int(10 + 16 + 6 + metrics.horizontalAdvance(QString::number(m_count)) + 12), 28);
}

void OlderRoomCountPill::paintEvent(QPaintEvent*)
{
    const OlderRoomStyle& style = OlderRoomStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.countPill);
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    CallIcons::paint(painter, QRectF(10, (height() - 16) / 2.0, 16, 16), CallIcon::person, style.text);
    painter.setFont(style.label.font());
    painter.setPen(style.text);
    painter.drawText(QRectF(32, 0, width() - 32, height()), Qt::AlignVCenter | Qt::AlignLeft, QString::number(m_count));
}
