#include "app/widgets/entrance_effect.h"

#include "packages/design_system/foundation/animation_controller.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

EntranceMotion::EntranceMotion(const Motion& motion, QObject* parent)
    : QObject(parent)
    , m_motion(motion)
    , m_controller(new AnimationController(motion.durationMs, this))
{
    connect(m_controller, &AnimationController::valueChanged, this, &EntranceMotion::changed);
}

void EntranceMotion::start()
{
    m_controller->forward(0.0);
    emit changed();
}

bool EntranceMotion::isFinished() const
{
    return progress() >= 1.0;
}

double EntranceMotion::progress() const
{
    return m_controller->value();
}

double EntranceMotion::eased(const Curve& curve) const
{
    const double span = m_motion.end - m_motion.begin;
    const double t = span <= 0 ? 1.0 : std::clamp((progress() - m_motion.begin) / span, 0.0, 1.0);
    return curve.transform(t);
}

double EntranceMotion::opacity() const
{
    return m_motion.targetOpacity * eased(m_motion.opacityCurve);
}

double EntranceMotion::offset(double frameHeight) const
{
    return (m_motion.rise + m_motion.riseFraction * frameHeight) * (1.0 - eased(m_motion.riseCurve));
}

double EntranceMotion::scale() const
{
    return m_motion.startScale + (1.0 - m_motion.startScale) * eased(m_motion.scaleCurve);
}

EntranceEffect::EntranceEffect(QWidget* widget)
    : QGraphicsEffect(widget)
    , m_widget(widget)
{
    widget->setGraphicsEffect(this);
}

void EntranceEffect::addMotion(EntranceMotion* motion, QWidget* frame)
{
    m_stages.append({ motion, frame });
    connect(motion, &EntranceMotion::changed, this, &EntranceEffect::refresh);
    refresh();
}

void EntranceEffect::setFade(double opacity)
{
    m_fade = opacity;
    refresh();
}

double EntranceEffect::shownOpacity() const
{
    double opacity = m_fade;
    for (const Stage& stage : m_stages) {
        if (stage.motion)
            opacity *= stage.motion->opacity();
    }
    return opacity;
}

void EntranceEffect::refresh()
{
    // A motion still running, any transparency or a lasting opacity below one (the cancel
    // control's 90 %) needs the effect; an element fully arrived paints as it is.
    bool plain = m_fade >= 1.0;
    for (const Stage& stage : m_stages) {
        if (stage.motion && (!stage.motion->isFinished() || stage.motion->opacity() < 1.0))
            plain = false;
    }
    setEnabled(!plain);
    update();
}

QRectF EntranceEffect::boundingRectFor(const QRectF& rect) const
{
    // Room for the drawing while it still sits below its place or is scaled past its size.
    return rect.adjusted(-rect.width() * 0.1, -rect.height() * 0.1, rect.width() * 0.1, rect.height() * 0.15 + 40);
}

void EntranceEffect::draw(QPainter* painter)
{
    const double opacity = shownOpacity();
    if (opacity <= 0.0)
        return;
    QPoint origin;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    painter->save();
    painter->setOpacity(painter->opacity() * opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Stage& stage : m_stages) {
        if (!stage.motion)
            continue;
        const QWidget* frame = stage.frame ? stage.frame.data() : m_widget;
        const QPointF centre = frame == m_widget ? QRectF(m_widget->rect()).center()
                                                 : QPointF(m_widget->mapFrom(frame, frame->rect().center()));
        painter->translate(centre + QPointF(0, stage.motion->offset(frame->height())));
        painter->scale(stage.motion->scale(), stage.motion->scale());
        painter->translate(-centre);
    }
    painter->drawPixmap(origin, pixmap);
    painter->restore();
}
