/*
 * Paints the whole audio call view by hand and lays child widgets over the painted buttons to
 * catch taps. The inputs are taken once, at construction, and stay as they were; only the photo
 * arrives later and causes a repaint. buttons() is the one source of button geometry: painting,
 * the tap areas and the avatar's height all derive from it, so they stay aligned at every window
 * size.
 */
#include "app/features/call/views/audio_call_overlay.h"

#include "app/features/call/views/call_icons.h"
#include "app/features/call/views/call_tap_target.h"
#include "app/features/call/views/call_views_style.h"
#include "app/utils/text_cut.h"
#include "app/widgets/network_image_loader.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The column's free space above and below the avatar block (2 : 3).
constexpr double kAudioSpaceAbove = 2.0 / 5.0;

} // namespace

AudioCallOverlay::AudioCallOverlay(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setAutoFillBackground(false);
    // The signal's value is dropped, as paintEvent() reads the animation itself. The overlay does
    // not own the animation, which must therefore live as long as the overlay can paint.
    if (m_inputs.pulseAnimation)
        connect(m_inputs.pulseAnimation, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    if (!m_inputs.partnerAvatar.isEmpty()) {
        // A null image leaves showsPhoto() false, so the initials stay; avatarSettled() goes out
        // either way.
        NetworkImageLoader::instance().load(m_inputs.partnerAvatar, this, [this](const QImage& image) {
            m_photo = image;
            update();
            emit avatarSettled();
        });
    }
    // Same order as buttons(), because placeTapAreas() pairs the two lists by index.
    const std::function<void()> taps[] = { m_inputs.onToggleMute, m_inputs.onToggleSpeaker, m_inputs.onEndCall };
    for (const std::function<void()>& tap : taps) {
        auto* area = new QWidget(this);
        area->setAttribute(Qt::WA_TranslucentBackground);
        auto* target = new CallTapTarget(area);
        // The callback is captured by copy, since the array it comes from ends with the
        // constructor. The haptic comes even when no callback was given.
        target->onTap = [tap] {
            HapticFeedback::lightImpact();
            if (tap)
                tap();
        };
        m_tapAreas.append(area);
    }
}

QString AudioCallOverlay::audioInitials(const QString& name)
{
    // Only the first two parts count, so "Anna Maria Lee" gives "AM". An empty name splits into
    // one empty part, which adds nothing.
    const QStringList parts = name.split(QLatin1Char(' '));
    QString initials;
    for (int i = 0; i < std::min<qsizetype>(2, parts.size()); ++i) {
        if (!parts[i].isEmpty())
            initials += TextCut::firstCharacter(parts[i]).toUpper();
    }
    return initials;
}

QString AudioCallOverlay::formatElapsed(qint64 elapsedMs)
{
    // Part seconds are cut off and negative times read as zero. Minutes run on past the hour:
    // 3725900 ms is 3725 s, shown as "62:05".
    const qint64 seconds = std::max<qint64>(0, elapsedMs / 1000);
    return QString::number(seconds / 60) + QLatin1Char(':')
        + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QList<AudioCallOverlay::Button> AudioCallOverlay::buttons() const
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    const double size = style.audioButtonSize;
    const double labelHeight = style.audioLabel.lineHeight();
    // Worked out upwards from the bottom edge: inset, label, gap, then the circle.
    const double top = height() - style.audioBottomInset - labelHeight - style.audioLabelGap - size;
    // Each button is centred in a third of the width: at width 360 and size 60 the circles start
    // at 30, 150 and 270.
    const double slot = width() / 3.0;
    const bool muted = !m_inputs.isMicEnabled;
    const QString labels[] = { muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"), QStringLiteral("Speaker"),
        QStringLiteral("End") };
    // The mute button counts as active while the microphone is off. End is never active;
    // paintEvent() gives it its own fill.
    const bool active[] = { muted, m_inputs.isSpeakerOn, false };
    QList<Button> result;
    for (int i = 0; i < 3; ++i)
        result.append({ QRectF(slot * i + slot / 2.0 - size / 2.0, top, size, size), labels[i], active[i] });
    return result;
}

QRectF AudioCallOverlay::avatarRect() const
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    // The gaps of 16 and 8 must match those paintEvent() leaves above and below the name.
    const double block = style.avatarSize + 16.0 + style.audioName.lineHeight() + 8.0 + style.audioElapsed.lineHeight();
    const double controlsTop = buttons().first().circle.top();
    // With the controls at 500 and a block of 300, 200 is free and the avatar starts at 80. In a
    // window too short for the block it stays at the top edge.
    const double free = std::max(0.0, controlsTop - block);
    return QRectF(width() / 2.0 - style.avatarSize / 2.0, free * kAudioSpaceAbove, style.avatarSize, style.avatarSize);
}

void AudioCallOverlay::placeTapAreas()
{
    const QList<Button> all = buttons();
    // Rounding outwards keeps the whole circle inside its tap area when its position is
    // fractional.
    for (int i = 0; i < m_tapAreas.size(); ++i)
        m_tapAreas[i]->setGeometry(all[i].circle.toAlignedRect());
}

void AudioCallOverlay::resizeEvent(QResizeEvent*)
{
    placeTapAreas();
}

void AudioCallOverlay::paintEvent(QPaintEvent*)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), style.audioPage);

    // The avatar, scaled by the pulse about its centre.
    const QRectF avatar = avatarRect();
    // A pulse from 1.0 to 1.1 at value 0.5 gives a scale of 1.05.
    const double scale = m_inputs.pulseAnimation
        ? m_inputs.pulseMin + (m_inputs.pulseMax - m_inputs.pulseMin) * m_inputs.pulseAnimation->value()
        : 1.0;
    painter.save();
    painter.translate(avatar.center());
    painter.scale(scale, scale);
    const QRectF circle(-avatar.width() / 2.0, -avatar.height() / 2.0, avatar.width(), avatar.height());
    if (showsPhoto()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        // The photo fills the circle without distortion: 400 x 200 in a circle of 100 becomes 200
        // x 100, and the clip cuts the sides.
        const QSizeF cover = QSizeF(m_photo.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(-cover.width() / 2.0, -cover.height() / 2.0, cover.width(), cover.height()), m_photo);
        painter.setClipping(false);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.initialsFill);
        painter.drawEllipse(circle);
        painter.setFont(style.initials.font());
        painter.setPen(style.initials.color);
        painter.drawText(circle, Qt::AlignCenter, audioInitials(m_inputs.partnerName));
    }
    // Without this the initials' fill would still be set and the border's ellipse would cover the
    // letters.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(style.avatarBorder, style.avatarBorderWidth));
    const double inset = style.avatarBorderWidth / 2.0;
    painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    painter.restore();

    // Measured from the unscaled avatar, so the text stays still while the avatar pulses.
    double y = avatar.bottom() + 16.0;
    const QFontMetricsF nameMetrics(style.audioName.font());
    painter.setFont(style.audioName.font());
    painter.setPen(style.audioName.color);
    painter.drawText(QRectF(24, y, width() - 48, style.audioName.lineHeight()), Qt::AlignCenter,
        nameMetrics.elidedText(m_inputs.partnerName, Qt::ElideRight, width() - 48));
    y += style.audioName.lineHeight() + 8.0;
    painter.setFont(style.audioElapsed.font());
    painter.setPen(style.audioElapsed.color);
    painter.drawText(QRectF(0, y, width(), style.audioElapsed.lineHeight()), Qt::AlignCenter, elapsedText());

    const QList<Button> all = buttons();
    // The icon shows the present state while the label names the action: a muted call has mic_off
    // above "Unmute".
    const CallIcon icons[] = { m_inputs.isMicEnabled ? CallIcon::mic : CallIcon::mic_off,
        m_inputs.isSpeakerOn ? CallIcon::volume_up : CallIcon::volume_down, CallIcon::call_end };
    for (int i = 0; i < all.size(); ++i) {
        const Button& button = all[i];
        const bool end = i == 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(end ? style.endCallFill : button.isActive ? style.buttonFill : style.audioInactiveFill);
        painter.drawEllipse(button.circle);
        const QColor iconColour = !end && button.isActive ? style.buttonIcon : style.onColour;
        const double icon = style.audioIconSize;
        CallIcons::paint(painter,
            QRectF(button.circle.center().x() - icon / 2.0, button.circle.center().y() - icon / 2.0, icon, icon),
            icons[i], iconColour);
        painter.setFont(style.audioLabel.font());
        painter.setPen(style.audioLabel.color);
        painter.drawText(QRectF(button.circle.center().x() - 60, button.circle.bottom() + style.audioLabelGap, 120,
                             style.audioLabel.lineHeight()),
            Qt::AlignCenter, button.label);
    }
}
