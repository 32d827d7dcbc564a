/*
 * Builds the list of password rules as one child item per rule and passes each rule's state on to
 * its item. The constructor creates the items in the order of kItemTexts, and setRules fills its
 * array in that same order, so the index alone ties a text to its flag. With a heading, paintEvent
 * also draws a card behind the items.
 */
#include "app/features/auth/password_checklist.h"

#include "app/core/design/typography.h"
#include "app/features/auth/auth_style.h"
#include "app/features/auth/password_rule_item.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// Reordering these texts means reordering the array in setRules as well: index 3, "One number",
// shows hasNumber.
const QStringList PasswordChecklist::kItemTexts = {
    QStringLiteral("At least 8 characters"),
    QStringLiteral("One uppercase letter"),
    QStringLiteral("One lowercase letter"),
    QStringLiteral("One number"),
    QStringLiteral("One special character"),
};

PasswordChecklist::PasswordChecklist(
    const QString& heading, const QColor& metTextColor, const QColor& unmetColor, QWidget* parent)
    : QWidget(parent)
    , m_card(!heading.isEmpty())
{
    setObjectName(QStringLiteral("passwordChecklist"));
    auto* layout = new QVBoxLayout(this);
    // A card needs room between its border and the items, hence the separate padding.
    layout->setContentsMargins(m_card ? AuthStyle::checklistCardPadding : AuthStyle::checklistPlainPadding);
    layout->setSpacing(AuthStyle::checklistSpacing);
    if (m_card) {
        auto* title = plainLabel(heading, this);
        title->setObjectName(QStringLiteral("passwordChecklistHeading"));
        TextStyle style;
        style.fontFamily = FontFamilies::poppins;
        style.fontSize = AuthStyle::checklistHeadingSize;
        style.fontWeight = 600;
        title->setFont(style.font());
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, argb(AuthStyle::checklistHeading));
        title->setPalette(palette);
        layout->addWidget(title);
        layout->addSpacing(2);
    }
    // The items belong to this widget as its children; m_items only points at them, for setRules
    // and item().
    for (int i = 0; i < 5; ++i) {
        auto* item = new PasswordRuleItem(kItemTexts[i], metTextColor, unmetColor, this);
        layout->addWidget(item);
        m_items[static_cast<size_t>(i)] = item;
    }
}

void PasswordChecklist::setRules(const PasswordRules& rules)
{
    m_rules = rules;
    const std::array<bool, 5> met
        = { rules.hasMinLength, rules.hasUppercase, rules.hasLowercase, rules.hasNumber, rules.hasSpecialChar };
    for (size_t i = 0; i < met.size(); ++i)
        m_items[i]->setMet(met[i]);
}

void PasswordChecklist::paintEvent(QPaintEvent*)
{
    if (!m_card)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(argb(AuthStyle::checklistCardBorder), 1.0));
    painter.setBrush(argb(AuthStyle::checklistCardFill));
    // The half-pixel inset centres the 1-pixel border inside the widget, so its outer half is not
    // cut off at the edge.
    painter.drawRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AuthStyle::cardRadius, AuthStyle::cardRadius);
}
