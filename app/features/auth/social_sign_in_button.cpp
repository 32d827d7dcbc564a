/*
 * Paints a pill-shaped sign-in button by hand: fill, border if it has one, ink, then mark and
 * label as one centred group. The mark chosen at construction also picks the colours: Google and
 * Apple share the filled look, and the person mark gets the bordered e-mail look. Both brand marks
 * are drawn from arcs and paths scaled to the given rectangle. A click gives haptic feedback
 * before the action runs.
 */
#include "app/features/auth/social_sign_in_button.h"

#include "app/core/design/typography.h"
#include "app/features/auth/auth_style.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/ink_response.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr double kHeight = AuthStyle::methodButtonHeight;
constexpr double kMarkSize = AuthStyle::methodMarkSize;

} // namespace

SocialSignInButton::SocialSignInButton(
    Mark mark, const QString& label, std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent)
    , m_mark(mark)
    , m_ink(new InkResponse(this))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(kHeight));
    connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
        HapticFeedback::lightImpact();
        if (onPressed)
            onPressed();
    });
}

void SocialSignInButton::setLabelSize(double size)
{
    m_labelSize = size;
    // A repaint is enough, with no new layout: sizeHint() does not depend on the label.
    update();
}

QSize SocialSignInButton::sizeHint() const
{
    return { AuthStyle::methodButtonWidth, static_cast<int>(kHeight) };
}

void SocialSignInButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // Half a pixel of inset puts the centre of a 1 px border on the middle of the pixels, so the
    // widget's edge does not cut it.
    pill.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kHeight / 2, kHeight / 2);
    const bool filled = m_mark != Mark::person;
    painter.fillPath(pill, argb(filled ? AuthStyle::providerButtonFill : AuthStyle::emailButtonFill));
    if (!filled) {
        painter.setPen(QPen(argb(AuthStyle::emailButtonBorder), AuthStyle::methodBorderWidth));
        painter.drawPath(pill);
    }
    m_ink->paint(painter, pill);

    const QColor labelColour = argb(filled ? AuthStyle::providerButtonText : AuthStyle::onPage);
    TextStyle style;
    style.fontFamily = FontFamilies::poppins;
    style.fontSize = m_labelSize;
    style.fontWeight = 600;
    style.color = labelColour;
    TextPainter label(text(), style, 1);
    // The label may take the width less two button heights; mark and gap come out of that reserve.
    label.layout(width() - 2 * kHeight);
    const double labelWidth = label.size().width();
    const double gap = AuthStyle::methodMarkGap;
    const double total = kMarkSize + gap + labelWidth;
    // Mark, gap and label are centred together: with a width of 300, a mark of 20, a gap of 10 and
    // a label of 150, total is 180, left is 60 and the label starts at 90.
    const double left = (width() - total) / 2;
    const QRectF markRect(left, (height() - kMarkSize) / 2, kMarkSize, kMarkSize);
    switch (m_mark) {
    case Mark::google:
        paintGoogleMark(painter, markRect);
        break;
    case Mark::apple:
        paintAppleMark(painter, markRect, argb(AuthStyle::appleMark));
        break;
    case Mark::person:
        MaterialIcons::paint(painter, markRect, MaterialIcon::person_outline, argb(AuthStyle::onPage));
        break;
    }
    label.paint(painter, QPointF(left + kMarkSize + gap, (height() - label.size().height()) / 2));
}

void SocialSignInButton::paintGoogleMark(QPainter& painter, const QRectF& rect)
{
    // The four-coloured "G": arcs of one ring and the bar into its centre.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(rect.width(), rect.height());
    const double stroke = side * 0.2;
    // The pen straddles the ring, so the ring is inset by half a stroke to keep the colour inside
    // the mark: a side of 20 gives a stroke of 4 and a ring of 16.
    const QRectF ring(rect.center().x() - side / 2 + stroke / 2, rect.center().y() - side / 2 + stroke / 2,
        side - stroke, side - stroke);
    const auto arc = [&](QRgb colour, double startDegrees, double spanDegrees) {
        painter.setPen(QPen(QColor::fromRgb(colour), stroke, Qt::SolidLine, Qt::FlatCap));
        // Qt takes sixteenths of a degree, counted anticlockwise from three o'clock. The flat caps
        // end each arc at its angle, so neighbours do not overlap.
        painter.drawArc(ring, static_cast<int>(startDegrees * 16), static_cast<int>(spanDegrees * 16));
    };
    // The arcs meet end to end: blue -40 to 0, green -140 to -40, yellow 160 to 220 (the same as
    // -140), red 40 to 160. The gap from 0 to 40 is the opening of the G.
    arc(AuthStyle::googleBlue, -40, 40);
    arc(AuthStyle::googleGreen, -140, 100);
    arc(AuthStyle::googleYellow, 160, 60);
    arc(AuthStyle::googleRed, 40, 120);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(AuthStyle::googleBlue));
    painter.drawRect(QRectF(rect.center().x(), rect.center().y() - stroke / 2, side / 2 - stroke * 0.05, stroke));
    painter.restore();
}

void SocialSignInButton::paintAppleMark(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    // An apple with a bite on its right and a leaf on top, in a 24-unit square.
    QPainterPath body;
    body.moveTo(12.0, 7.2);
    body.cubicTo(10.6, 7.2, 9.6, 6.4, 8.0, 6.4);
    body.cubicTo(5.2, 6.4, 3.2, 8.9, 3.2, 12.4);
    body.cubicTo(3.2, 16.8, 6.2, 22.0, 8.7, 22.0);
    body.cubicTo(10.0, 22.0, 10.6, 21.2, 12.0, 21.2);
    body.cubicTo(13.4, 21.2, 14.0, 22.0, 15.3, 22.0);
    body.cubicTo(17.2, 22.0, 19.4, 18.8, 20.3, 16.2);
    // The bite: this curve and the next pull the outline in from x 20.3 to 17.1 and back out to
    // 19.4.
    body.cubicTo(18.3, 15.3, 17.1, 13.6, 17.1, 11.6);
    body.cubicTo(17.1, 9.9, 18.0, 8.4, 19.4, 7.6);
    body.cubicTo(18.4, 6.9, 17.2, 6.4, 16.0, 6.4);
    body.cubicTo(14.4, 6.4, 13.4, 7.2, 12.0, 7.2);
    body.closeSubpath();
    QPainterPath leaf;
    leaf.moveTo(12.2, 5.8);
    leaf.cubicTo(12.0, 3.8, 13.6, 2.0, 15.8, 1.8);
    leaf.cubicTo(16.0, 3.8, 14.4, 5.7, 12.2, 5.8);
    leaf.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(rect.width(), rect.height());
    // Translate comes before scale, so the offset is in the caller's units and not in the 24-unit
    // ones; a side of 18 then scales by 0.75.
    painter.translate(rect.center() - QPointF(side / 2, side / 2));
    painter.scale(side / 24.0, side / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(body.united(leaf));
    painter.restore();
}
