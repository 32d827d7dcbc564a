/*
 * Paints a ringing call by hand, with no child widgets: a pulsing avatar or initials, the name, a
 * status line and a round red button. A repeating animation asks for a repaint on each tick, and
 * paintEvent reads the current scale from it. Painting and hit testing both take the button's
 * place from endCallRect, so what is drawn and what reacts stay together. A release inside the
 * circle runs the caller's callback, then removes this screen from the navigator.
 */
#include "app/features/social/calls/outgoing_call_screen.h"

#include "app/core/navigation/navigator.h"
#include "app/utils/text_cut.h"
#include "app/widgets/network_image_loader.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

void outgoingCallDrawText(QPainter& p, const QRect& rect, const TextStyle& style, const QString& text)
{
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter,
        QFontMetrics(style.font()).elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

// Skipping empty parts means double or leading spaces yield no blank word: "anna  maria smith"
// gives "AM", one word gives one letter, and an empty name gives empty text.
QString outgoingCallInitials(const QString& name)
{
    QString initials;
    for (const QString& word : name.split(u' ', Qt::SkipEmptyParts).mid(0, 2))
        initials += TextCut::firstCharacter(word).toUpper();
    return initials;
}

// The initialiser of m_pulse reads m_style, which works because the class declares m_style first.
// Each half of the cycle lasts pulseMs, so 1200 ms makes a 2400 ms loop.
OutgoingCallScreen::OutgoingCallScreen(QString calleeName, std::optional<QString> calleeAvatar, bool isAudioOnly,
    std::function<void()> onEndCall, QWidget* parent)
    : QWidget(parent)
    , m_calleeName(std::move(calleeName))
    , m_calleeAvatar(std::move(calleeAvatar))
    , m_isAudioOnly(isAudioOnly)
    , m_onEndCall(std::move(onEndCall))
    // One cycle grows and shrinks the avatar once.
    , m_pulse(new AnimationController(2 * m_style.pulseMs, this))
{
    setObjectName(QStringLiteral("OutgoingCallScreen"));
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle before
    // anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_pulse, &AnimationController::valueChanged, this, [this] { update(); });
    m_pulse->repeat();
    if (m_calleeAvatar && !m_calleeAvatar->isEmpty()) {
        NetworkImageLoader::instance().load(*m_calleeAvatar, this, [this](const QImage& picture) {
            m_picture = picture;
            update();
        });
    }
}

QString OutgoingCallScreen::statusText() const
{
    return m_isAudioOnly ? QStringLiteral("Audio Calling...") : QStringLiteral("Video Calling...");
}

// Works upwards from the bottom edge, leaving room for the label under the circle. In a window 400
// wide, the 70 px button starts at x = 165.
QRect OutgoingCallScreen::endCallRect() const
{
    const int size = m_style.endButtonSize;
    const int labelHeight = int(m_style.endLabel.lineHeight()) + 8;
    return { (width() - size) / 2, height() - m_style.endButtonBottom - labelHeight - size, size, size };
}

// Folds the 0 to 1 cycle into a way out and back: t = 0.5 gives the full 1.05, while t = 0 and t =
// 1 both give 0.95, so the loop restarts without a jump.
double OutgoingCallScreen::pulseScale() const
{
    const double t = m_pulse->value();
    const double way = t < 0.5 ? 2 * t : 2 - 2 * t;
    return m_style.pulseMin + (m_style.pulseMax - m_style.pulseMin) * Curves::easeInOut.transform(way);
}

void OutgoingCallScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), m_style.page);

    const int nameHeight = int(m_style.name.lineHeight()) + 4;
    const int statusHeight = int(m_style.status.lineHeight()) + 4;
    const int block = m_style.avatarSize + m_style.avatarToName + nameHeight + m_style.nameToStatus + statusHeight;
    // Centres the block in the space above the button, but never closer than 48 px to the top:
    // with the button at 600 and a block of 240 it starts at 180.
    const int top = std::max(48, (endCallRect().top() - block) / 2);

    const double size = m_style.avatarSize * pulseScale();
    // Half the size difference is added back so the avatar scales about a fixed centre: at 0.95 it
    // is 133 px wide and shifts by 3.5 px.
    const QRectF avatar(width() / 2.0 - size / 2, top + (m_style.avatarSize - size) / 2, size, size);
    if (!m_picture.isNull()) {
        QPainterPath circle;
        circle.addEllipse(avatar);
        // The circular clip must be undone before the name, status and button are drawn, or they
        // would be cut away.
        p.save();
        p.setClipPath(circle);
        const QImage square
            = m_picture.scaled(avatar.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(avatar.center() - QPointF(square.width() / 2.0, square.height() / 2.0), square);
        p.restore();
    } else {
        // While the picture loads, when it fails or when there is none: the initials.
        p.setPen(Qt::NoPen);
        p.setBrush(m_style.initialsFill);
        p.drawEllipse(avatar);
        p.setFont(m_style.initials.font());
        p.setPen(m_style.initials.color);
        p.drawText(avatar, Qt::AlignCenter, outgoingCallInitials(m_calleeName));
    }

    // Uses the unscaled avatar size, so the text below stays still while the avatar pulses.
    int y = top + m_style.avatarSize + m_style.avatarToName;
    outgoingCallDrawText(p, QRect(24, y, width() - 48, nameHeight), m_style.name, m_calleeName);
    y += nameHeight + m_style.nameToStatus;
    outgoingCallDrawText(p, QRect(24, y, width() - 48, statusHeight), m_style.status, statusText());

    const QRect button = endCallRect();
    p.setPen(Qt::NoPen);
    p.setBrush(m_style.endButtonFill);
    p.drawEllipse(button);
    const int icon = button.width() / 2;
    MaterialIcons::paint(p,
        QRectF(button.center().x() - icon / 2.0 + 0.5, button.center().y() - icon / 2.0 + 0.5, icon, icon),
        MaterialIcon::call_end, m_style.endButtonIcon);
    outgoingCallDrawText(p, QRect(0, button.bottom() + 8, width(), int(m_style.endLabel.lineHeight()) + 4),
        m_style.endLabel, QStringLiteral("End Call"));
}

// Compares squared distances to avoid a root: for the 70 px button the limit is 1225, a radius of
// 35, so corners of its square do not end the call.
void OutgoingCallScreen::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QRect button = endCallRect();
    const QPoint centre = button.center();
    const int dx = at.x() - centre.x();
    const int dy = at.y() - centre.y();
    if (dx * dx + dy * dy <= button.width() * button.width() / 4)
        endCall();
}

void OutgoingCallScreen::endCall()
{
    if (m_onEndCall)
        m_onEndCall();
    // Closes this screen only, wherever it stands in the stack.
    if (Navigator* navigator = Navigator::of(this))
        navigator->removeRoute(this);
}
