/*
 * Paints a one-action sheet and reports the choice by closing its own route. A left click released
 * inside rowRect() leads to choose(), which pops the navigator with the value of mutes(). The
 * muted flag is fixed at construction, so text, icon and result agree for as long as the sheet is
 * open.
 */
#include "app/features/connect/party_member_sheet.h"

#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_route.h"
#include "app/features/connect/party_glyphs.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

PartyMemberSheet::PartyMemberSheet(QString memberName, bool muted, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(memberName))
    , m_muted(muted)
    , m_style(PartyLobbyStyle::current())
{
    setCursor(Qt::PointingHandCursor);
}

void PartyMemberSheet::choose()
{
    // Pops only while this sheet is the top route; otherwise the value would close whatever route
    // lies above it.
    if (Navigator* navigator = Navigator::of(this);
        navigator && navigator->topRoute() && navigator->topRoute()->widget() == this)
        navigator->pop(mutes());
}

QSize PartyMemberSheet::sizeHint() const
{
    return { 480, 170 };
}

QRectF PartyMemberSheet::rowRect() const
{
    // Shared by painting and hit testing, so the two move together. At a width of 480 the row
    // spans x 20 to 460 and y 84 to 140.
    return { 20, 84, width() - 40.0, 56 };
}

void PartyMemberSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = m_style.sheetRadius;
    QPainterPath sheet;
    // The shape runs one radius past the bottom edge, where it is clipped, so only the top corners
    // look rounded.
    sheet.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
    painter.fillPath(sheet, m_style.sheetFill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.handle);
    painter.drawRoundedRect(QRectF(width() / 2.0 - 20, 10, 40, 4), 2, 2);

    painter.setFont(m_style.sheetTitle.font());
    painter.setPen(m_style.sheetTitle.color);
    painter.drawText(QRectF(20, 30, width() - 40, 40), Qt::AlignCenter,
        QFontMetrics(m_style.sheetTitle.font()).elidedText(m_name, Qt::ElideRight, width() - 40));

    const QRectF row = rowRect();
    // Colour and icon stand for what the tap will do, not for the member's present state.
    const QColor colour = m_muted ? m_style.unmute : m_style.mute;
    const QRectF icon(row.left() + 8, row.center().y() - 12, 24, 24);
    if (m_muted)
        MaterialIcons::paint(painter, icon, MaterialIcon::mic, colour);
    else
        paintPartyGlyph(painter, icon, PartyGlyph::micOff, colour);
    painter.setFont(m_style.rowText.font());
    painter.setPen(m_style.rowText.color);
    painter.drawText(row.adjusted(48, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, actionText());
}

void PartyMemberSheet::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rowRect().contains(event->position()))
        choose();
}
