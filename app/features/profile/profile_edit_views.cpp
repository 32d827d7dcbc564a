/*
 * Draws the profile editor's own small widgets and sets the look of its sheets and buttons. The
 * setters store a value and ask for a repaint, and the paint methods work everything out from that
 * stored state. Paint methods fetch the style anew each time and so follow a palette change, while
 * whatever a constructor took from it, such as the chip's label colour or a sheet's panel, stays
 * as it was. One repeating animation turns both the avatar's ring and its upload arc.
 */
#include "app/features/profile/profile_edit_views.h"

#include "app/core/design/styled_text.h"
#include "app/features/intake/intake_icons.h"
#include "app/features/profile/profile_edit_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QConicalGradient>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kAvatarBadge = 34;
constexpr int kGaugeSize = 48;
constexpr int kSheetRadius = 24;
// Serves both the frame's look and ProfileSheet::sizeHint(). The two must agree, or the height
// would be worked out for text wrapped at another width.
constexpr int kSheetWidth = 520;

// Read once, when a sheet is constructed; an open sheet keeps these colours.
BottomSheetFrame::Look profileSheetLook()
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    BottomSheetFrame::Look look;
    look.panel = s.sheetBackground;
    look.handle = s.sheetHandle;
    look.corner = kSheetRadius;
    look.width = kSheetWidth;
    look.margins = QMargins(24, 32, 24, 28);
    look.dragToClose = true;
    return look;
}

} // namespace

ProfileAvatar::ProfileAvatar(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    setObjectName(QStringLiteral("profileAvatar"));
    setCursor(Qt::PointingHandCursor);
    m_ring = new AnimationController(s.ringTurnMs, this);
    // Every animation step repaints the avatar. update() is overloaded, and qOverload<>() picks
    // the form without arguments.
    connect(m_ring, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    // Runs for as long as the avatar lives, so setPicture() has no spinner to start or stop.
    m_ring->repeat();
}

QSize ProfileAvatar::sizeHint() const
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    // With the standard style 120 + 2 * (4 + 4) = 136: on each side the ring's stroke of 4 and a
    // gap of 4 before the photo.
    const int side = s.avatarSize + 2 * (s.ringWidth + 4);
    return { side, side };
}

void ProfileAvatar::setPicture(const QImage& picture, bool uploading)
{
    m_picture = picture;
    m_uploading = uploading;
    // The cursor matches mouseReleaseEvent(), which ignores taps during an upload.
    setCursor(uploading ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void ProfileAvatar::paintEvent(QPaintEvent*)
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double outer = std::min(width(), height()) / 2.0;

    // Gradient angles grow counter-clockwise, so the minus sign turns the ring clockwise. The
    // first and last stops share a colour, which hides the seam where the gradient closes.
    QConicalGradient ring(centre, -360.0 * m_ring->value());
    ring.setColorAt(0, s.accent);
    ring.setColorAt(0.5, s.accentLight);
    ring.setColorAt(1, s.accent);
    p.setPen(QPen(QBrush(ring), s.ringWidth));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the radius is drawn in by half the stroke. In a 136-point
    // widget it is 66, and the stroke covers 64 to 68.
    p.drawEllipse(centre, outer - s.ringWidth / 2.0, outer - s.ringWidth / 2.0);

    const double radius = s.avatarSize / 2.0;
    const QRectF photo(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath clip;
    clip.addEllipse(photo);
    // Saved so that restore() lifts the round clip again before the badge, which reaches outside
    // the photo.
    p.save();
    p.setClipPath(clip);
    if (m_picture.isNull()) {
        p.fillRect(photo, s.avatarFallback);
        MaterialIcons::paint(p, photo.adjusted(30, 30, -30, -30), MaterialIcon::person_outline, s.avatarIcon);
    } else {
        // Scaled in device pixels to stay sharp on dense screens. At a ratio of 2 the target is
        // 240 x 240, so a 400 x 300 picture becomes 320 x 240.
        const QImage scaled = m_picture.scaled(
            photo.size().toSize() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // The middle part of the scaled picture: for 320 x 240 it starts at x = (320 - 240) / 2 =
        // 40.
        const QRectF source((scaled.width() - photo.width() * devicePixelRatioF()) / 2,
            (scaled.height() - photo.height() * devicePixelRatioF()) / 2, photo.width() * devicePixelRatioF(),
            photo.height() * devicePixelRatioF());
        p.drawImage(photo, scaled, source);
    }
    if (m_uploading) {
        p.fillRect(photo, s.veil);
        // A white arc turning with the ring stands for the spinner.
        p.setPen(QPen(s.badgeIcon, 3, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc(centre.x() - 16, centre.y() - 16, 32, 32);
        // drawArc() counts in sixteenths of a degree. The factor 2 gives two turns per turn of the
        // ring; a whole number keeps the arc from jumping when the animation starts over.
        p.drawArc(arc, int(-360 * 16 * m_ring->value() * 2), 270 * 16);
    }
    p.restore();

    if (!m_uploading) {
        // The badge sticks out 4 points past the photo's square, within the 8-point margin that
        // sizeHint() leaves. Its outline in the background colour sets it apart from the photo.
        const QRectF badge(
            photo.right() - kAvatarBadge + 4, photo.bottom() - kAvatarBadge + 4, kAvatarBadge, kAvatarBadge);
        p.setPen(QPen(s.background, 3));
        p.setBrush(s.accent);
        p.drawEllipse(badge);
        IntakeIcons::paint(p, badge.adjusted(8, 8, -8, -8), IntakeGlyph::camera, s.badgeIcon);
    }
}

void ProfileAvatar::mouseReleaseEvent(QMouseEvent* event)
{
    // The release arrives here even when the pointer has left the avatar, so dragging off before
    // letting go cancels the tap.
    if (!m_uploading && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

CompletenessGauge::CompletenessGauge(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kGaugeSize, kGaugeSize);
}

QSize CompletenessGauge::sizeHint() const
{
    return { kGaugeSize, kGaugeSize };
}

void CompletenessGauge::setFraction(double fraction)
{
    m_fraction = fraction;
    update();
}

void CompletenessGauge::paintEvent(QPaintEvent*)
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    // Judged on the rounded percentage: 0.996 counts as complete, 0.994 does not.
    const bool complete = std::lround(m_fraction * 100) >= 100;
    const QColor colour = complete ? s.complete : s.accent;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF arc = QRectF(rect()).adjusted(3, 3, -3, -3);
    p.setPen(QPen(s.gaugeTrack, 4));
    p.drawEllipse(arc);
    p.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap));
    // Starts at twelve o'clock and runs clockwise because the span is negative: a fraction of 0.25
    // gives -1440, a quarter turn.
    p.drawArc(arc, 90 * 16, int(-360 * 16 * m_fraction));
    MaterialIcons::paint(p, QRectF(rect()).adjusted(13, 13, -13, -13),
        complete ? MaterialIcon::check : MaterialIcon::person_outline, colour);
}

LockChip::LockChip(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    setObjectName(QStringLiteral("lockChip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 9, 3);
    row->setSpacing(4);
    row->addWidget(new MaterialIconView(MaterialIcon::lock_outline, 12, s.chip.color, this));
    m_label = new StyledText(text, s.chip, this);
    row->addWidget(m_label);
    // Keeps a layout from stretching the chip beyond its icon and text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LockChip::setText(const QString& text)
{
    m_label->setText(text);
}

void LockChip::paintEvent(QPaintEvent*)
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.chipFill);
    // A radius of half the height makes the ends full half circles at any text size.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

ProfileSheet::ProfileSheet(QWidget* parent)
    : BottomSheetFrame(profileSheetLook(), parent)
{
    setObjectName(QStringLiteral("profileSheet"));
    m_body = new QWidget(this);
    column()->addWidget(m_body);
}

QSize ProfileSheet::sizeHint() const
{
    // Wrapped text gets taller as it gets narrower, so the height is asked for at the sheet's real
    // width whenever the layout can tell.
    return { kSheetWidth,
        column()->hasHeightForWidth() ? column()->heightForWidth(kSheetWidth) : column()->sizeHint().height() };
}

// A disabled button changes its fill but keeps its label colour. The palette is read at the call,
// so a button styled earlier keeps its look.
FilledButton::Style profileButtonStyle(const QColor& fill, const QColor& text)
{
    const ProfileEditStyle& s = ProfileEditStyle::standard();
    return { .fill = fill,
        .disabledFill = s.buttonBusy,
        .foreground = text,
        .disabledForeground = text,
        .height = 48,
        .radius = 14,
        .label = s.buttonLabel.withColor(text),
        .fullWidth = true };
}
