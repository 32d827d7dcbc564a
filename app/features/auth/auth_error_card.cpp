/*
 * Builds the box that shows a sign-in error: the constructor sets an icon beside a wrapping label,
 * and setMessage later replaces only the label's text, leaving the card's visibility to whoever
 * owns it.
 */
#include "app/features/auth/auth_error_card.h"

#include "app/features/auth/auth_style.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/features/auth/auth_view_kit.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>

AuthErrorCard::AuthErrorCard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("errorCard"));
    // A QWidget subclass without its own paintEvent draws a style sheet background only with this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border off the child icon and label. The two-value arg() fills %1
    // and %2 together, and the next one fills %3 with 12.
    setStyleSheet(QStringLiteral("#errorCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(AuthStyle::css(AuthStyle::errorCardFill), argb(AuthStyle::error).name())
                      .arg(AuthStyle::cardRadius));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(AuthStyle::errorCardPadding);
    row->setSpacing(AuthStyle::errorCardSpacing);
    // Top alignment keeps the icon beside the first line when the message wraps.
    row->addWidget(new MaterialIconView(MaterialIcon::error_outline, AuthStyle::iconSize, argb(AuthStyle::error), this),
        0, Qt::AlignTop);
    m_text = plainLabel(this);
    m_text->setObjectName(QStringLiteral("errorText"));
    m_text->setWordWrap(true);
    AuthViewKit::styleLabel(
        m_text, AuthTextStyles::caption(AuthStyle::errorTextSize, 500).withColor(argb(AuthStyle::error)));
    row->addWidget(m_text, 1);
}

void AuthErrorCard::setMessage(const QString& message)
{
    m_text->setText(message);
}
