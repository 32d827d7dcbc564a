/*
 * Draws and runs the round buttons of the chat bar. ChatBarButton holds what they share: the fixed
 * size, the style taken at construction, and the path of a click through haptic tick, onTapped()
 * and stored callback. Two of the buttons add motion: the microphone derives a pulse, an icon
 * change and a spinner from its two flags, and the send button blends between two looks as text or
 * an image comes and goes. Their controllers only hold progress; each step asks for a repaint, and
 * paintEvent works out colours, sizes and angles from the values of that moment.
 */
#include "app/features/chat/chat_bar_buttons.h"

#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/box_shadow.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kCircleDiameter = 60;
constexpr double kCircleRim = 2.5;
constexpr double kCircleIcon = 30;
constexpr double kMicDiameter = 80;
constexpr double kSmallDiameter = 52;
constexpr qint64 kMicSpinTurnMs = 1000;

// Scales the colour's own alpha instead of replacing it: 0.5 on an alpha of 0.8 gives 0.4. The
// clamp keeps the factor from pushing the alpha out of range.
QColor barAlpha(QColor color, double opacity)
{
    color.setAlphaF(std::clamp(opacity, 0.0, 1.0) * color.alphaF());
    return color;
}

// Blends all four channels linearly, t 0 giving from and t 1 giving to. t is not clamped, so
// callers must keep it within 0 to 1.
QColor barBlend(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
        from.greenF() + (to.greenF() - from.greenF()) * t, from.blueF() + (to.blueF() - from.blueF()) * t,
        from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

QRectF barCentred(const QRectF& area, double size)
{
    return QRectF(area.center().x() - size / 2, area.center().y() - size / 2, size, size);
}

} // namespace

ChatBarButton::ChatBarButton(double diameter, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(ChatHomeStyle::current())
    , m_onTap(std::move(onTap))
    , m_diameter(diameter)
{
    setCursor(Qt::PointingHandCursor);
    // Without this a click could take the keyboard focus away from the text being typed.
    setFocusPolicy(Qt::NoFocus);
    // sizeHint() needs m_diameter, which is set by now. Called from this constructor it is
    // ChatBarButton's own version, even if a subclass overrides it.
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::lightImpact();
        onTapped();
    });
}

QSize ChatBarButton::sizeHint() const
{
    // Rounded up so that a fractional diameter is not cut off: 60.5 gives 61.
    const int side = static_cast<int>(std::ceil(m_diameter));
    return { side, side };
}

void ChatBarButton::onTapped()
{
    if (m_onTap)
        m_onTap();
}

CircleButton::CircleButton(ChatIcon icon, std::function<void()> onTap, QWidget* parent)
    : ChatBarButton(kCircleDiameter, std::move(onTap), parent)
    , m_icon(icon)
{
}

void CircleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the circle is drawn in by half the rim: 57.5 across plus
    // 2.5 of rim fills the 60 without being clipped.
    const QRectF circle = QRectF(rect()).adjusted(kCircleRim / 2, kCircleRim / 2, -kCircleRim / 2, -kCircleRim / 2);
    painter.setPen(QPen(m_style.accent, kCircleRim));
    painter.setBrush(isDown() ? barBlend(m_style.barButtonFill, m_style.accent, 0.08) : m_style.barButtonFill);
    painter.drawEllipse(circle);
    ChatIcons::paint(painter, barCentred(rect(), kCircleIcon), m_icon, m_style.accent);
}

// The widget is 80 + 2 * 24 = 128 across. paintEvent centres the disc of 80 in it, which leaves 24
// on each side for the glow.
MicButton::MicButton(bool isRecording, bool isTranscribing, std::function<void()> onTap, QWidget* parent)
    : ChatBarButton(kMicDiameter + 2 * 24, std::move(onTap), parent)
    , m_pulse(new AnimationController(kPulseMs, this))
    , m_switch(new AnimationController(kSwitchMs, this))
    , m_spin(new AnimationController(kMicSpinTurnMs, this))
{
    // The pulse runs forwards and back without end while the button is active.
    connect(m_pulse, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        // m_pulsing is checked so that the end of a leg, or a reset, does not start the pulse
        // again once the button has gone idle.
        if (m_pulsing && status == AnimationController::Status::completed)
            m_pulse->reverse();
        else if (m_pulsing && status == AnimationController::Status::dismissed)
            m_pulse->forward();
    });
    // 1.0 means that no icon change is under way.
    m_switch->setValue(1.0);
    for (AnimationController* controller : { m_pulse, m_switch, m_spin })
        connect(controller, &AnimationController::valueChanged, this, [this] { update(); });
    setFlags(isRecording, isTranscribing);
    // Makes the first look its own predecessor, so paintEvent finds no outgoing icon to draw for a
    // new button.
    m_previous = look();
}

MicButton::~MicButton() = default;

MicButton::Look MicButton::lookFor(bool isRecording, bool isTranscribing)
{
    // Transcribing wins when both flags are set.
    if (isTranscribing)
        return Look::transcribing;
    return isRecording ? Look::recording : Look::idle;
}

MicButton::Look MicButton::look() const
{
    return lookFor(m_recording, m_transcribing);
}

void MicButton::setFlags(bool isRecording, bool isTranscribing)
{
    const bool wasActive = m_pulsing;
    const Look before = look();
    m_recording = isRecording;
    m_transcribing = isTranscribing;
    const bool active = isRecording || isTranscribing;
    // The pulse starts or stops only when the button becomes active or idle. Going from recording
    // straight to transcribing keeps it running without a jump.
    if (active && !wasActive) {
        m_pulsing = true;
        m_pulse->forward(0.0);
    } else if (!active && wasActive) {
        // Cleared before the reset: the status handler would otherwise take a dismissed status as
        // the end of a leg and run the pulse forward again.
        m_pulsing = false;
        m_pulse->reset();
    }
    if (isTranscribing)
        m_spin->repeat();
    else
        m_spin->reset();
    // Compares looks, not flags: with transcribing on, a change of the recording flag starts no
    // icon change. A change in the middle of another one starts over from 0, with the look that
    // was coming in as the one to leave.
    if (look() != before) {
        m_previous = before;
        m_switch->forward(0.0);
    }
    update();
}

double MicButton::pulse() const
{
    return Curves::easeOut.transform(m_pulse->value());
}

bool MicButton::isPulsing() const
{
    return m_pulsing;
}

void MicButton::paintContent(QPainter& painter, Look look, double progress, bool incoming) const
{
    const double t = incoming ? Curves::easeOutCubic.transform(progress) : Curves::easeInCubic.transform(progress);
    const double opacity = incoming ? t : 1.0 - t;
    if (opacity <= 0.0)
        return;
    // Both icons turn the same way through the change. With t at 0.5 the incoming one has opacity
    // 0.5, scale 0.85 and a turn of 36 degrees, on its way to 1, 1 and 0; the outgoing one has the
    // same opacity and scale but a turn of -36 degrees.
    const double scale = incoming ? 0.7 + 0.3 * t : 1.0 - 0.3 * t;
    const double turn = incoming ? 0.2 * (1.0 - t) : -0.2 * t;
    const QPointF centre = QRectF(rect()).center();
    painter.save();
    painter.setOpacity(opacity);
    // With the origin moved to the centre first, the turn and scale act about the middle of the
    // button, and the shapes below can use coordinates around 0. The save and restore keep this
    // from the second icon drawn with the same painter.
    painter.translate(centre);
    painter.rotate(turn * 360.0);
    painter.scale(scale, scale);
    switch (look) {
    case Look::transcribing: {
        painter.setPen(QPen(m_style.onAccent, 3.0, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Sixteenths of a degree again, negative for clockwise: a value of 0.5 starts the arc at
        // -180 degrees.
        const int start = static_cast<int>(-m_spin->value() * 360.0 * 16);
        painter.drawArc(QRectF(-14, -14, 28, 28), start, 270 * 16);
        break;
    }
    case Look::recording:
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.onAccent);
        painter.drawRoundedRect(QRectF(-12, -12, 24, 24), 4, 4);
        break;
    case Look::idle:
        MaterialIcons::paint(painter, QRectF(-24, -24, 48, 48), MaterialIcon::mic, m_style.accent);
        break;
    }
    painter.restore();
}

void MicButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double v = pulse();
    const Look current = look();
    const QRectF circle = barCentred(rect(), kMicDiameter);
    QList<BoxShadow> glow;
    QColor fill;
    QColor rim;
    double rimWidth = 3.0;
    switch (current) {
    case Look::transcribing:
        fill = m_style.micTranscribing;
        rim = m_style.onAccent;
        // The glow breathes with the pulse: from v 0 to 1 the opacity factor goes from 0.3 to 0.7,
        // the blur from 16 to 32 and the spread from 2 to 8.
        glow = { BoxShadow { .color = barAlpha(fill, 0.3 + 0.4 * v),
            .offset = {},
            .blurRadius = 16 + 16 * v,
            .spreadRadius = 2 + 6 * v } };
        break;
    case Look::recording:
        fill = m_style.micRecording;
        rim = m_style.onAccent;
        glow = { BoxShadow { .color = barAlpha(m_style.onAccent, 0.3 + 0.5 * v),
                     .offset = {},
                     .blurRadius = 4 + 6 * v,
                     .spreadRadius = 1 + 3 * v },
            BoxShadow { .color = barAlpha(fill, 0.35 + 0.3 * v),
                .offset = {},
                .blurRadius = 6 + 6 * v,
                .spreadRadius = 1 + 2 * v } };
        break;
    case Look::idle:
        fill = isDown() ? barBlend(m_style.barButtonFill, m_style.accent, 0.08) : m_style.barButtonFill;
        rim = m_style.accent;
        rimWidth = 3.5;
        // The idle glow does not use v, so it stays still.
        glow = { BoxShadow { .color = m_style.micIdleGlow, .offset = { 0, 4 }, .blurRadius = 12 } };
        break;
    }
    // Painted before the disc, so that the fill and the rim lie over the glow.
    BoxShadow::paint(painter, circle, kMicDiameter / 2, glow);
    painter.setPen(QPen(rim, rimWidth));
    painter.setBrush(fill);
    // Drawn in by half the rim, so the outer edge stays at 80 for both rim widths: 77 plus 3 when
    // active, 76.5 plus 3.5 when idle.
    painter.drawEllipse(circle.adjusted(rimWidth / 2, rimWidth / 2, -rimWidth / 2, -rimWidth / 2));
    const double progress = m_switch->value();
    // The outgoing icon is drawn only during a change, and first, so the incoming one lies on top.
    if (progress < 1.0 && m_previous != current)
        paintContent(painter, m_previous, progress, false);
    paintContent(painter, current, progress, true);
}

SendButton::SendButton(TextEditingController* controller, std::function<void()> onSend, bool hasImage, QWidget* parent)
    : ChatBarButton(kSmallDiameter, std::move(onSend), parent)
    , m_controller(controller)
    , m_hasImage(hasImage)
    , m_look(new AnimationController(kLookMs, this))
{
    connect(m_look, &AnimationController::valueChanged, this, [this] { update(); });
    if (m_controller)
        connect(m_controller, &TextEditingController::textChanged, this, &SendButton::refresh);
    // Set directly, so a button made with something to send starts in its filled look without an
    // animation.
    m_look->setValue(isSendEnabled() ? 1.0 : 0.0);
}

bool SendButton::canSend(const QString& text, bool hasImage)
{
    // Text of spaces or line breaks alone does not count, but an image may go without text.
    return hasImage || !text.trimmed().isEmpty();
}

bool SendButton::isSendEnabled() const
{
    // Without a controller the text counts as empty, so only an image enables the button.
    return canSend(m_controller ? m_controller->text() : QString(), m_hasImage);
}

void SendButton::setHasImage(bool hasImage)
{
    m_hasImage = hasImage;
    refresh();
}

void SendButton::refresh()
{
    const bool enabled = isSendEnabled();
    // Runs at each change of the text. The status checks leave a blend already heading the right
    // way alone, so fast typing does not restart it; if the text is emptied midway, the blend is
    // sent back.
    if (enabled && m_look->value() < 1.0 && m_look->status() != AnimationController::Status::forward)
        m_look->forward();
    else if (!enabled && m_look->value() > 0.0 && m_look->status() != AnimationController::Status::reverse)
        m_look->reverse();
    setToolTip(enabled ? QStringLiteral("Send") : QString());
}

void SendButton::onTapped()
{
    // The click itself is not blocked, as the button stays enabled for Qt; with nothing to send,
    // the callback is simply not run.
    if (isSendEnabled())
        ChatBarButton::onTapped();
}

void SendButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = m_look->value();
    const double rim = 2.5 * (1.0 - t);
    const QRectF circle = QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25);
    // Qt draws a pen of width 0 as a line one pixel wide, so a nearly vanished rim is dropped
    // altogether: t 0.5 gives 1.25, while t 0.99 gives 0.025 and no pen.
    painter.setPen(rim > 0.05 ? QPen(m_style.accent, rim) : Qt::NoPen);
    painter.setBrush(barBlend(m_style.barButtonFill, m_style.accent, t));
    painter.drawEllipse(circle);
    // The arrow blends from the accent to the colour that goes on it, opposite to the fill, so it
    // stands out at both ends.
    ChatIcons::paint(
        painter, barCentred(rect(), 24), ChatIcon::arrowUpward, barBlend(m_style.accent, m_style.onAccent, t));
}

CloseButton::CloseButton(std::function<void()> onClose, QWidget* parent)
    : ChatBarButton(kSmallDiameter, std::move(onClose), parent)
{
    setToolTip(QStringLiteral("Close"));
}

void CloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At rest there is only the icon. The disc appears under the pointer or a press and is drawn
    // first, so that the icon lies on it.
    if (isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.micIdleGlow);
        painter.drawEllipse(QRectF(rect()));
    }
    MaterialIcons::paint(painter, barCentred(rect(), 28), MaterialIcon::close, m_style.accent);
}
