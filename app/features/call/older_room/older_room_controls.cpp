/*
 * Builds and paints the bottom row of round call controls. The constructor makes four buttons,
 * each with a painting function, which for all but "End" reads the row's m_state at the moment of
 * drawing, and tap handlers that forward to the caller's Actions. State changes go through
 * setState, which stores the new value, shows, hides and renames the heart, and repaints the
 * buttons. That method takes the first entry of m_buttons to be the heart, so the heart must stay
 * first.
 */
#include "app/features/call/older_room/older_room_controls.h"

#include "app/features/call/older_room/older_room_style.h"
#include "app/features/call/views/call_icons.h"
#include "app/features/call/views/call_tap_target.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int kOlderLabelGap = 6;
constexpr int kOlderLabelHeight = 18;

// One round control with its label; its look is read from the row's state when painted.
class OlderRoomButton final : public QWidget {
public:
    OlderRoomButton(QString label, std::function<void(QPainter&, const QRectF&)> paintCircle, QWidget* parent)
        : QWidget(parent)
        , m_label(std::move(label))
        , m_paintCircle(std::move(paintCircle))
        , tap(new CallTapTarget(this))
    {
        // Uses the member because the parameter has already been moved from. The object name is
        // set only here, so it keeps the first label after setLabel changes the text.
        setObjectName(m_label);
        const int size = OlderRoomStyle::standard().buttonSize;
        // With a buttonSize of 56 the widget is 80 wide and 56 + 6 + 18 = 80 high, leaving 12
        // pixels on each side of the circle for a label wider than it.
        setFixedSize(size + 24, size + kOlderLabelGap + kOlderLabelHeight);
        // The area is the circle alone, without the label below it or the side margins.
        tap->area = [this] { return circle(); };
    }

    QString label() const { return m_label; }
    void setLabel(const QString& label)
    {
        m_label = label;
        update();
    }
    QRectF circle() const
    {
        const int size = OlderRoomStyle::standard().buttonSize;
        return QRectF((width() - size) / 2.0, 0, size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OlderRoomStyle& style = OlderRoomStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The circle and the label share this painter, so an opacity set by the painting function
        // fades the label too. Font and pen are set afterwards because drawing the circle changes
        // the pen.
        m_paintCircle(painter, circle());
        painter.setFont(style.label.font());
        painter.setPen(style.text);
        painter.drawText(
            QRectF(0, circle().bottom() + kOlderLabelGap, width(), kOlderLabelHeight), Qt::AlignCenter, m_label);
    }

private:
    QString m_label;
    std::function<void(QPainter&, const QRectF&)> m_paintCircle;

public:
    CallTapTarget* tap;
};

void olderRoomCircle(QPainter& painter, const QRectF& circle, const QColor& fill, CallIcon icon, const QColor& ink)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    // An inset of 16 on each side leaves a 24 pixel icon in a 56 pixel circle.
    CallIcons::paint(painter, circle.adjusted(16, 16, -16, -16), icon, ink);
}

} // namespace

OlderRoomControls::OlderRoomControls(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    const OlderRoomStyle& style = OlderRoomStyle::standard();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(style.edgeInset, 24, style.edgeInset, 16);
    auto* heart = new OlderRoomButton(
        QStringLiteral("Heart"),
        [this](QPainter& painter, const QRectF& circle) {
            const OlderRoomStyle& look = OlderRoomStyle::standard();
            QColor fill = look.pill;
            // The highlight colour wins when both flags are set, but the tick badge below still
            // appears because it tests wasExtended alone.
            if (m_state.heartHighlighted)
                fill = look.heartHighlight;
            else if (m_state.wasExtended)
                fill = look.heartExtended;
            const bool filled = m_state.heartHighlighted || m_state.wasExtended;
            olderRoomCircle(painter, circle, fill, filled ? CallIcon::favorite : CallIcon::favorite_border,
                filled ? look.text : look.heartOutline);
            if (m_state.wasExtended) {
                // In button coordinates the circle spans x 12 to 68, so the badge covers 50 to 68
                // at the top edge. The tick's points are offsets from the badge's own corner.
                const QRectF badge(circle.right() - 18, circle.top(), 18, 18);
                painter.setBrush(look.text);
                painter.drawEllipse(badge);
                painter.setPen(QPen(look.heartExtended, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.drawPolyline(QPolygonF { badge.topLeft() + QPointF(5, 9.5), badge.topLeft() + QPointF(8, 12.5),
                    badge.topLeft() + QPointF(13, 6.5) });
            }
        },
        this);
    heart->tap->onTap = [this] {
        // An action may be left empty, and calling an empty std::function throws, so each handler
        // tests its action first.
        if (m_actions.onHeart)
            m_actions.onHeart();
    };
    heart->tap->onLongPress = [this] {
        if (m_actions.onHeartLongPress)
            m_actions.onHeartLongPress();
    };
    auto* mic = new OlderRoomButton(
        QStringLiteral("Mic"),
        [this](QPainter& painter, const QRectF& circle) {
            const OlderRoomStyle& look = OlderRoomStyle::standard();
            // Only the look changes here: a tap still reaches onMic. The opacity needs no reset
            // because each paint event builds a new painter.
            if (!m_state.isMicAvailable)
                painter.setOpacity(look.unavailableOpacity);
            olderRoomCircle(painter, circle, look.button, m_state.isMicOn ? CallIcon::mic : CallIcon::mic_off,
                m_state.isMicOn ? look.text : look.buttonOff);
        },
        this);
    mic->tap->onTap = [this] {
        if (m_actions.onMic)
            m_actions.onMic();
    };
    auto* camera = new OlderRoomButton(
        QStringLiteral("Camera"),
        [this](QPainter& painter, const QRectF& circle) {
            const OlderRoomStyle& look = OlderRoomStyle::standard();
            olderRoomCircle(painter, circle, look.button,
                m_state.isCameraOn ? CallIcon::videocam : CallIcon::videocam_off,
                m_state.isCameraOn ? look.text : look.buttonOff);
        },
        this);
    camera->tap->onTap = [this] {
        if (m_actions.onCamera)
            m_actions.onCamera();
    };
    auto* end = new OlderRoomButton(
        QStringLiteral("End"),
        [](QPainter& painter, const QRectF& circle) {
            const OlderRoomStyle& look = OlderRoomStyle::standard();
            olderRoomCircle(painter, circle, look.endCall, CallIcon::call_end, look.text);
        },
        this);
    end->tap->onTap = [this] {
        if (m_actions.onEnd)
            m_actions.onEnd();
    };
    m_buttons = { heart, mic, camera, end };
    for (QWidget* button : m_buttons) {
        row->addStretch();
        row->addWidget(button, 0, Qt::AlignBottom);
    }
    row->addStretch();
    // Must come after m_buttons is filled, since setState calls first() on it. The default state
    // starts with the heart hidden.
    setState({});
}

void OlderRoomControls::setState(State state)
{
    m_state = state;
    // The cast holds because the constructor puts only OlderRoomButton objects in the list.
    auto* heart = static_cast<OlderRoomButton*>(m_buttons.first());
    heart->setVisible(m_state.showHeart);
    // The label is also the lookup key: once extended, the heart is found as "Interested" and no
    // longer as "Heart".
    heart->setLabel(m_state.wasExtended ? QStringLiteral("Interested") : QStringLiteral("Heart"));
    for (QWidget* button : m_buttons)
        button->update();
}

QStringList OlderRoomControls::labels() const
{
    QStringList labels;
    for (QWidget* button : m_buttons) {
        // isHidden() reflects the button's own hidden flag, unlike isVisible(), so the result is
        // right even before the window is shown.
        if (!button->isHidden())
            labels << static_cast<OlderRoomButton*>(button)->label();
    }
    return labels;
}

QWidget* OlderRoomControls::button(const QString& label) const
{
    for (QWidget* button : m_buttons) {
        if (!button->isHidden() && static_cast<OlderRoomButton*>(button)->label() == label)
            return button;
    }
    return nullptr;
}

QSize OlderRoomControls::sizeHint() const
{
    return QSize(360, OlderRoomStyle::standard().controlsHeight);
}

void OlderRoomControls::paintEvent(QPaintEvent*)
{
    const OlderRoomStyle& style = OlderRoomStyle::standard();
    QPainter painter(this);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, style.shadeTop);
    shade.setColorAt(1, style.shadeBottom);
    painter.fillRect(rect(), shade);
}
