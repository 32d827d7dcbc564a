/*
 * Lays out a mail icon, a label and a small text button in one row with a styled background. The
 * owner sets the label through setEmail, and a press on the button goes out as changePressed, so
 * what happens next is left to whoever is connected.
 */
#include "app/features/auth/remembered_email_row.h"

#include "app/features/auth/auth_style.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/features/auth/auth_view_kit.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>

RememberedEmailRow::RememberedEmailRow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emailRow"));
    // A QWidget subclass does not paint its style sheet background without this attribute. The
    // #emailRow selector below keeps the fill off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#emailRow { background: %1; border-radius: %2px; }")
                      .arg(AuthStyle::css(AuthStyle::rememberedEmailFill))
                      .arg(AuthStyle::cardRadius));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(AuthStyle::rememberedEmailPadding);
    row->setSpacing(AuthStyle::rowSpacing);
    row->addWidget(
        new MaterialIconView(MaterialIcon::mail_outline, AuthStyle::iconSize, argb(AuthStyle::onPage), this));
    m_text = plainLabel(this);
    m_text->setObjectName(QStringLiteral("emailRowText"));
    AuthViewKit::styleLabel(m_text, AuthTextStyles::caption(AuthStyle::bodySize, 500));
    // Stretch 1 gives the label the spare width and keeps the button at the right edge.
    row->addWidget(m_text, 1);
    auto* change = new AppTextButton(
        QStringLiteral("Change"), [this] { emit changePressed(); }, false, ButtonSize::small, argb(AuthStyle::onPage),
        this);
    change->setObjectName(QStringLiteral("changeEmailButton"));
    row->addWidget(change);
}

void RememberedEmailRow::setEmail(const QString& email)
{
    m_text->setText(email);
}
