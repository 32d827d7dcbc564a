/*
 * Fades a picture of an old view out over its host while the replacement comes in, then deletes
 * itself. Both constructors go through begin, which covers the host and starts one controller
 * whose value drives the opacities and scales until finish clears up at 1. Without a corner only
 * the picture is painted, at an opacity that imitates a mix of both views. With a corner,
 * IncomingEffect draws the new view too, asking the fade for its share and origin.
 */
#include "app/features/call/views/call_cross_fade.h"

#include "packages/design_system/foundation/animation_controller.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>

// Draws the incoming view at its share, grown from the fade's corner.
class CallCrossFade::IncomingEffect : public QGraphicsEffect {
public:
    IncomingEffect(CallCrossFade* fade, QWidget* incoming)
        : QGraphicsEffect(incoming)
        , m_fade(fade)
        , m_incoming(incoming)
    {
    }

protected:
    void draw(QPainter* painter) override
    {
        // m_fade turns null if the fade is destroyed early; the view is then drawn whole at its
        // normal size.
        const double share = m_fade ? m_fade->incomingOpacity() : 1.0;
        if (share <= 0.0)
            return;
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        // The origin is in the host's coordinates and the effect paints in the view's own. For a
        // view at (100, 50), the host's top left becomes (-100, -50).
        const QPointF origin = m_fade ? m_fade->origin() - QPointF(m_incoming->pos()) : QPointF();
        painter->save();
        painter->setOpacity(painter->opacity() * share);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Moving there, scaling and moving back keeps the origin still: at share 0.5 a point 40
        // pixels away lands 20 away.
        painter->translate(origin);
        painter->scale(share, share);
        painter->translate(-origin);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    QPointer<CallCrossFade> m_fade;
    QWidget* m_incoming;
};

CallCrossFade::CallCrossFade(QPixmap before, Motion motion, QWidget* host, QWidget* follow)
    : QWidget(host)
    , m_before(std::move(before))
    , m_motion(std::move(motion))
    , m_follow(follow)
    , m_run(new AnimationController(m_motion.durationMs, this))
{
    if (follow)
        follow->installEventFilter(this);
    begin();
}

CallCrossFade::CallCrossFade(
    QPixmap before, QRect beforeRect, Motion motion, QWidget* host, QWidget* incoming, Qt::Corner corner)
    : QWidget(host)
    , m_before(std::move(before))
    , m_beforeRect(beforeRect)
    , m_motion(std::move(motion))
    , m_incoming(incoming)
    , m_corner(corner)
    , m_run(new AnimationController(m_motion.durationMs, this))
{
    begin();
    if (incoming) {
        incoming->setGraphicsEffect(new IncomingEffect(this, incoming));
        // Must follow begin, whose raise would otherwise leave the fade above the incoming view.
        stackUnder(incoming);
    }
}

void CallCrossFade::begin()
{
    setObjectName(QStringLiteral("callCrossFade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    QWidget* host = parentWidget();
    host->installEventFilter(this);
    setGeometry(host->rect());
    raise();
    show();
    connect(m_run, &AnimationController::valueChanged, this, [this](double value) {
        // The effect's share comes from the fade, so the effect has to be told at each step that
        // its result has changed.
        if (m_incoming && m_incoming->graphicsEffect())
            m_incoming->graphicsEffect()->update();
        update();
        if (value >= 1.0)
            finish();
    });
    m_run->forward(0.0);
}

void CallCrossFade::finish()
{
    // Removing the effect deletes it and lets the view paint directly again.
    if (m_incoming)
        m_incoming->setGraphicsEffect(nullptr);
    hide();
    // Deletion waits for the event loop because finish runs inside a signal of m_run, which is a
    // child of this fade.
    deleteLater();
}

double CallCrossFade::progress() const
{
    return m_run->value();
}

double CallCrossFade::incomingOpacity() const
{
    return m_motion.in.transform(progress());
}

double CallCrossFade::outgoingOpacity() const
{
    // The curve is read backwards: at progress 0.25 it is asked for 0.75.
    return m_motion.out.transform(1.0 - progress());
}

double CallCrossFade::pictureOpacity() const
{
    // The old view over what lies beneath, the new one over both: seen over the live new view,
    // the picture takes the old view's share of the mix.
    return outgoingOpacity() * (1.0 - incomingOpacity());
}

QRectF CallCrossFade::pictureRect() const
{
    // A fixed rectangle wins; otherwise the followed view's geometry is read afresh, and if that
    // view is gone the whole fade is used.
    if (m_beforeRect)
        return QRectF(*m_beforeRect);
    if (m_follow)
        return QRectF(m_follow->geometry());
    return QRectF(rect());
}

QPointF CallCrossFade::origin() const
{
    if (!m_corner)
        return pictureRect().center();
    // QRectF matters here: for a 100 by 100 area its bottom right is (100, 100), while QRect would
    // give (99, 99).
    const QRectF area(rect());
    switch (*m_corner) {
    case Qt::TopLeftCorner:
        return area.topLeft();
    case Qt::TopRightCorner:
        return area.topRight();
    case Qt::BottomLeftCorner:
        return area.bottomLeft();
    case Qt::BottomRightCorner:
        return area.bottomRight();
    }
    return area.topLeft();
}

void CallCrossFade::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = pictureRect();
    if (m_corner) {
        // The old view shrinks to the corner as it fades; the new one is drawn by its effect.
        const double share = outgoingOpacity();
        if (share <= 0.0 || m_before.isNull())
            return;
        const QPointF point = origin();
        painter.setOpacity(share);
        painter.translate(point);
        painter.scale(share, share);
        painter.translate(-point);
        painter.drawPixmap(target, m_before, QRectF(m_before.rect()));
        return;
    }
    const double picture = pictureOpacity();
    if (m_motion.backdrop) {
        // What the backdrop adds where both views are partly seen through.
        const double through = (1.0 - outgoingOpacity()) * (1.0 - incomingOpacity());
        // The picture painted next covers part of the backdrop, so the wanted share is divided by
        // what the picture lets through. With both opacities at 0.5, picture is 0.25 and through
        // 0.25, so the backdrop gets a third, and the live view keeps 2/3 of 0.75, its 0.5. A
        // picture at 1 hides everything, and the test avoids dividing by zero.
        const double backdrop = picture < 1.0 ? through / (1.0 - picture) : 0.0;
        painter.setOpacity(std::clamp(backdrop, 0.0, 1.0));
        painter.fillRect(target, *m_motion.backdrop);
    }
    if (!m_before.isNull()) {
        painter.setOpacity(picture);
        painter.drawPixmap(target, m_before, QRectF(m_before.rect()));
    }
}

bool CallCrossFade::eventFilter(QObject* watched, QEvent* event)
{
    // The fade is no part of a layout, so it follows the host's size itself. A moved follow view
    // changes only pictureRect, which needs a repaint.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (watched == m_follow && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        update();
    return QWidget::eventFilter(watched, event);
}
