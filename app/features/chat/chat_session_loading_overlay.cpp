/*
 * Covers its parent with a gradient, a spinner and a waiting text while a session loads.
 * setShown() drives two fades, one for the whole overlay and one for its content, and a repeating
 * clock timer that advances the dots. On hiding, the widget stays visible until the overlay fade
 * has run back, and only then hides itself.
 */
#include "app/features/chat/chat_session_loading_overlay.h"

#include "packages/design_system/foundation/animation_controller.h"

#include <QPainter>

namespace {

constexpr double kDisc = 80;
constexpr double kSpinner = 34;
constexpr qint64 kOverlaySpinTurnMs = 1000;

} // namespace

ChatSessionLoadingOverlay::ChatSessionLoadingOverlay(QWidget* parent)
    : QWidget(parent)
    , m_style(ChatHomeStyle::current())
    , m_fade(new AnimationController(kFadeInMs, this))
    , m_content(new AnimationController(kContentFadeMs, this))
{
    for (AnimationController* controller : { m_fade, m_content })
        connect(controller, &AnimationController::valueChanged, this, [this] { update(); });
    connect(m_fade, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        // If the overlay is shown again during its fade-out, m_shown is true and it stays visible.
        if (status == AnimationController::Status::dismissed && !m_shown)
            hide();
    });
    hide();
}

ChatSessionLoadingOverlay::~ChatSessionLoadingOverlay()
{
    Clock::instance().cancel(m_timer);
}

QString ChatSessionLoadingOverlay::waitTextFor(int tick)
{
    // One dot, padded with dots to a length of tick mod 4.
    QString dots = QStringLiteral(".");
    // Ticks 0 and 1 both give one dot, tick 2 gives two, tick 3 three, and tick 4 starts over with
    // one.
    while (dots.size() < tick % 4)
        dots += u'.';
    return QStringLiteral("Please wait") + dots;
}

QString ChatSessionLoadingOverlay::waitText() const
{
    return waitTextFor(m_tick);
}

void ChatSessionLoadingOverlay::setShown(bool shown)
{
    // A repeated call with the same value must not restart the fades or the dots.
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (shown) {
        m_tick = 0;
        show();
        raise();
        m_fade->setDuration(kFadeInMs);
        m_fade->forward();
        m_content->forward(0.0);
        Clock::instance().cancel(m_timer);
        m_timer = Clock::instance().schedule(kDotTickMs, this, [this] { tick(); });
    } else {
        Clock::instance().cancel(m_timer);
        m_timer = 0;
        m_fade->setDuration(kFadeOutMs);
        // The content fade is not reversed: its opacity is multiplied by this one when painted, so
        // it disappears along with the ground.
        m_fade->reverse();
    }
}

void ChatSessionLoadingOverlay::tick()
{
    m_timer = 0;
    if (!m_shown)
        return;
    ++m_tick;
    update();
    // Each tick schedules the next one, so the chain ends as soon as the overlay is no longer
    // shown.
    m_timer = Clock::instance().schedule(kDotTickMs, this, [this] { tick(); });
}

void ChatSessionLoadingOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_fade->value());
    QLinearGradient ground(0, 0, 0, height());
    ground.setColorAt(0, m_style.overlayTop);
    ground.setColorAt(1, m_style.overlayBottom);
    painter.fillRect(rect(), ground);

    // With the overlay at 0.5 and the content at 0.5, the content is painted at 0.25.
    painter.setOpacity(m_fade->value() * m_content->value());
    const QFontMetricsF title(m_style.overlayTitle.font());
    const QFontMetricsF text(m_style.overlayText.font());
    // Disc, title and text are centred as one block. With a title 30 high and a text 20 high the
    // total is 162, so in a height of 800 the disc starts at 319.
    const double total = kDisc + 24 + title.height() + 8 + text.height();
    double y = (height() - total) / 2;
    const QRectF disc(width() / 2.0 - kDisc / 2, y, kDisc, kDisc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.overlayDisc);
    painter.drawEllipse(disc);
    // The angle comes from the clock and not from a frame count, so late frames do not slow the
    // spinner.
    const double turn = double(Clock::instance().monotonicMs() % kOverlaySpinTurnMs) / kOverlaySpinTurnMs;
    painter.setPen(QPen(m_style.processingSpinner, 3.0, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF spinner(disc.center().x() - kSpinner / 2, disc.center().y() - kSpinner / 2, kSpinner, kSpinner);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise when positive. A quarter
    // turn gives -1440, which is 90 degrees clockwise; the arc itself spans 270 degrees.
    painter.drawArc(spinner, static_cast<int>(-turn * 360 * 16), 270 * 16);
    y += kDisc + 24;
    painter.setFont(m_style.overlayTitle.font());
    painter.setPen(m_style.overlayTitle.color);
    painter.drawText(
        QRectF(0, y, width(), title.height()), Qt::AlignCenter, QStringLiteral("Getting your Session Ready"));
    y += title.height() + 8;
    painter.setFont(m_style.overlayText.font());
    painter.setPen(m_style.overlayText.color);
    // The dots change the width: the text starts where the one-dot line would.
    const double left = (width() - text.horizontalAdvance(waitTextFor(0))) / 2;
    painter.drawText(QRectF(left, y, width() - left, text.height()), Qt::AlignLeft | Qt::AlignVCenter, waitText());
    if (m_shown)
        Clock::instance().schedule(16, this, [this] { update(); });
}
