/*
 * Draws the coach's round switch and passes its taps on. The disc is painted here, while the logo
 * on top is a child widget that reports the tap back through a callback. A tap doesn't change the
 * state by itself: the owner reacts in onTap and calls setActive, which recolours the logo, starts
 * or stops its animation and repaints the disc.
 */
#include "app/features/call/coach/ai_assistant_button.h"

#include "app/features/call/coach/coach_style.h"
#include "app/features/call/views/glass_container.h"
#include "app/features/call/views/glass_tokens.h"
#include "app/widgets/talvio_logo_widget.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QPainter>

AIAssistantButton::AIAssistantButton(bool isActive, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_isActive(isActive)
    , m_onTap(std::move(onTap))
{
    const CoachStyle& style = CoachStyle::standard();
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(style.switchSize, style.switchSize);
    setCursor(Qt::PointingHandCursor);
    m_logo = new TalvioLogoWidget(
        style.switchLogoSize, isActive, style.switchLogo,
        isActive ? style.switchLogoAccentActive : style.switchLogoAccentIdle, false, [this] { tapped(); },
        RandomSource::system(), this);
}

void AIAssistantButton::setActive(bool isActive)
{
    // An unchanged state returns early, so repeated updates from the owner don't touch a running
    // animation.
    if (m_isActive == isActive)
        return;
    const CoachStyle& style = CoachStyle::standard();
    m_isActive = isActive;
    m_logo->setColors(style.switchLogo, isActive ? style.switchLogoAccentActive : style.switchLogoAccentIdle);
    m_logo->setAnimate(isActive);
    update();
}

// Needs a parent. The position is worked out from the parent's present height, so it must be
// called again when the parent is resized or the inset changes.
void AIAssistantButton::placeBottomLeft(int bottomInset)
{
    const int inset = CoachStyle::standard().switchInset;
    move(inset, parentWidget()->height() - bottomInset - inset - height());
    raise();
}

void AIAssistantButton::tapped()
{
    HapticFeedback::lightImpact();
    // The haptic tick comes even when no callback was given.
    if (m_onTap)
        m_onTap();
}

void AIAssistantButton::paintEvent(QPaintEvent*)
{
    const CoachStyle& style = CoachStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = rect();
    if (m_isActive) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.switchActiveFill);
        // A radius of half the side turns the square into a full circle.
        painter.drawRoundedRect(disc, disc.width() / 2, disc.height() / 2);
    } else {
        GlassContainer::paintGlass(painter, disc, disc.width() / 2, GlassTokens::fillColor(), {});
    }
}

void AIAssistantButton::resizeEvent(QResizeEvent*)
{
    m_logo->move((width() - m_logo->width()) / 2, (height() - m_logo->height()) / 2);
}
