/*
 * Lays out the bar above the e-mail flow's steps and holds no flow state of its own: a press on
 * the arrow leaves as backPressed, and the owner hands in the counter's finished text through
 * setStepText.
 */
#include "app/features/auth/auth_flow_header.h"

#include "app/features/auth/auth_style.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/features/auth/auth_view_kit.h"
#include "packages/design_system/atoms/buttons/app_icon_button.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AuthFlowHeader::AuthFlowHeader(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("authFlowHeader"));
    auto* column = new QVBoxLayout(this);
    // No margins here, so the line below spans the full width, while the row inside keeps its own
    // padding.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Made without a parent because this widget already has its layout; addLayout below hands the
    // row to the column.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(AuthStyle::flowHeaderPadding);
    auto* back = new AppIconButton(
        MaterialIcon::arrow_back_ios_new, [this] { emit backPressed(); }, ButtonSize::medium, argb(AuthStyle::onPage),
        this);
    back->setObjectName(QStringLiteral("backButton"));
    m_stepCounter = plainLabel(this);
    m_stepCounter->setObjectName(QStringLiteral("stepCounter"));
    AuthViewKit::styleLabel(
        m_stepCounter, AuthTextStyles::caption(AuthStyle::stepCounterSize, 500, AuthStyle::stepCounterOpacity));
    row->addWidget(back);
    // The stretch takes the spare width, holding the arrow left and the counter right.
    row->addStretch();
    row->addWidget(m_stepCounter);
    column->addLayout(row);
    column->addWidget(AuthViewKit::hairline(this, AuthStyle::flowRule));
}

void AuthFlowHeader::setStepText(const QString& text)
{
    m_stepCounter->setText(text);
}
