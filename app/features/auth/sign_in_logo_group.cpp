/*
 * Stacks the logo over its wordmark and hands both out, so that SignInInitialView can put entrance
 * effects on each. clearEffects() ends those effects, and setNarrow() changes the wordmark only.
 */
#include "app/features/auth/sign_in_logo_group.h"

#include "app/core/design/styled_text.h"
#include "app/core/design/typography.h"
#include "app/features/auth/auth_style.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/widgets/talvio_logo_widget.h"

#include <QVBoxLayout>

SignInLogoGroup::SignInLogoGroup(std::function<void()> onLogoTap, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("logoGroup"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(AuthStyle::logoGroupPadding);
    column->setSpacing(AuthStyle::logoGap);
    // Asked before the std::move below, after which onLogoTap no longer tells whether a handler
    // was given.
    const bool tappable = static_cast<bool>(onLogoTap);
    m_logo = new TalvioLogoWidget(AuthStyle::logoSize, true, argb(AuthStyle::onPage), argb(AuthStyle::page), false,
        std::move(onLogoTap), RandomSource::system(), this);
    m_logo->setObjectName(QStringLiteral("authLogo"));
    if (tappable)
        m_logo->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    TextStyle wordmarkStyle = AuthTextStyles::poppins(AuthStyle::wordmarkSize, 600, argb(AuthStyle::onPage));
    wordmarkStyle.fontFamily = FontFamilies::chillax;
    wordmarkStyle.letterSpacing = AuthStyle::wordmarkLetterSpacing;
    m_wordmark = new StyledText(QStringLiteral("talvio"), wordmarkStyle, this);
    m_wordmark->setObjectName(QStringLiteral("authWordmark"));
    m_wordmark->setWordWrap(false);
    column->addWidget(m_wordmark, 0, Qt::AlignHCenter);
}

void SignInLogoGroup::setNarrow(bool narrow)
{
    // withSize() starts from the current style, so the family and letter spacing set in the
    // constructor stay.
    m_wordmark->setStyle(
        m_wordmark->style().withSize(narrow ? AuthStyle::wordmarkNarrowSize : AuthStyle::wordmarkSize));
}

void SignInLogoGroup::clearEffects()
{
    // Setting null makes Qt delete the installed effect, so plain pointers to it must not be used
    // afterwards.
    m_logo->setGraphicsEffect(nullptr);
    m_wordmark->setGraphicsEffect(nullptr);
}
