/*
 * Draws one password rule by hand: a circle on the left and the rule's text beside it. The met
 * flag decides everything that varies: setMet changes it and asks for a repaint, and paintEvent,
 * textFont and textColor read it afresh each time.
 */
#include "app/features/auth/password_rule_item.h"

#include "app/core/design/typography.h"
#include "app/features/auth/auth_style.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QPainter>

namespace {

constexpr double kRuleCircle = AuthStyle::ruleCircleSize;
constexpr double kRuleGap = AuthStyle::ruleGap;

} // namespace

PasswordRuleItem::PasswordRuleItem(
    const QString& text, const QColor& metTextColor, const QColor& unmetColor, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_metTextColor(metTextColor)
    , m_unmetColor(unmetColor)
{
    setObjectName(QStringLiteral("passwordRuleItem"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PasswordRuleItem::setMet(bool met)
{
    // The same state again causes no repaint, so the list can set its items freely.
    if (m_met == met)
        return;
    m_met = met;
    update();
}

QFont PasswordRuleItem::textFont() const
{
    TextStyle style;
    style.fontFamily = FontFamilies::poppins;
    style.fontSize = AuthStyle::ruleTextSize;
    style.fontWeight = m_met ? 500 : 400;
    return style.font();
}

QSize PasswordRuleItem::sizeHint() const
{
    // The width is the circle, the gap, the text and 2 spare pixels; the height is the taller of
    // circle and text plus 4.
    const QFontMetrics metrics(textFont());
    return QSize(static_cast<int>(kRuleCircle + kRuleGap) + metrics.horizontalAdvance(m_text) + 2,
        std::max(static_cast<int>(kRuleCircle), metrics.height()) + 4);
}

void PasswordRuleItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor met = argb(AuthStyle::ruleMet);
    // The 1.5-pixel outline reaches 0.75 to each side of its path; the inset by that amount keeps
    // it within kRuleCircle. The met circle uses the same rectangle.
    const QRectF circle(0.75, (height() - kRuleCircle) / 2.0 + 0.75, kRuleCircle - 1.5, kRuleCircle - 1.5);
    if (m_met) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(met);
        painter.drawEllipse(circle);
        MaterialIcons::paint(
            painter, circle.adjusted(2.5, 2.5, -2.5, -2.5), MaterialIcon::check, argb(AuthStyle::ruleTick));
    } else {
        painter.setPen(QPen(m_unmetColor, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }
    painter.setFont(textFont());
    painter.setPen(textColor());
    // The text starts at the offset that sizeHint reserves for circle and gap.
    painter.drawText(QRectF(kRuleCircle + kRuleGap, 0, width() - kRuleCircle - kRuleGap, height()),
        Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
