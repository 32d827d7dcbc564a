#include "app/core/design/page_transitions.h"

#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/clock_animation_driver.h"
#include "packages/design_system/foundation/curves.h"

#include <QLayout>
#include <QPainter>
#include <QPropertyAnimation>

namespace {

double curved(double value, bool reversing)
{
    return (reversing ? Curves::easeInCubic : Curves::easeOutCubic).transform(value);
}

} // namespace

CPageTransitionsBuilder::PageTransform CPageTransitionsBuilder::buildTransitions(
    double primary, bool primaryReversing, double secondary, bool secondaryReversing)
{
    // Exit: from (0, 0) to (-0.3, 0), opacity 1 to 0. Entry: from (1, 0) to (0, 0), 0 to 1.
    const double exit = curved(secondary, secondaryReversing);
    const double entry = curved(primary, primaryReversing);
    PageTransform transform;
    transform.offset = QPointF(lerp(0.0, -0.3, exit) + lerp(1.0, 0.0, entry), 0.0);
    transform.opacity = (1.0 - exit) * entry;
    return transform;
}

CPageTransition* CPageTransition::start(
    Kind kind, QWidget* host, QWidget* below, QWidget* above, std::function<void()> onFinished)
{
    const QSize size = host->size();
    return new CPageTransition(kind, host, snapshot(below, size), snapshot(above, size), std::move(onFinished));
}

CPageTransition* CPageTransition::fromSnapshots(
    Kind kind, QWidget* host, QPixmap below, QPixmap above, std::function<void()> onFinished)
{
    return new CPageTransition(kind, host, std::move(below), std::move(above), std::move(onFinished));
}

QPixmap CPageTransition::snapshot(QWidget* page, const QSize& size)
{
    if (!page)
        return {};
    page->resize(size);
    page->ensurePolished();
    if (page->layout())
        page->layout()->activate();
    return page->grab(QRect(QPoint(0, 0), size));
}

CPageTransition::CPageTransition(
    Kind kind, QWidget* host, QPixmap below, QPixmap above, std::function<void()> onFinished)
    : QWidget(host)
    , m_kind(kind)
    , m_below(std::move(below))
    , m_above(std::move(above))
    , m_onFinished(std::move(onFinished))
    , m_animation(new QPropertyAnimation(this, "progress", this))
{
    setObjectName(QStringLiteral("pageTransition"));
    setGeometry(host->rect());
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(static_cast<int>(CPageTransitionsBuilder::transitionDurationMs));
    m_driver = new ClockAnimationDriver(m_animation, this);
    connect(m_driver, &ClockAnimationDriver::finished, this, &CPageTransition::finish);
    show();
    raise();
    m_driver->play(true, 0);
}

void CPageTransition::setProgress(double progress)
{
    m_progress = progress;
    update();
}

CPageTransitionsBuilder::PageTransform CPageTransition::belowTransform() const
{
    // The page below is fully entered; a push covers it (secondary 0 to 1), a pop uncovers it.
    const bool push = m_kind == Kind::push;
    return CPageTransitionsBuilder::buildTransitions(1.0, false, push ? m_progress : 1.0 - m_progress, !push);
}

CPageTransitionsBuilder::PageTransform CPageTransition::aboveTransform() const
{
    const bool push = m_kind == Kind::push;
    return CPageTransitionsBuilder::buildTransitions(push ? m_progress : 1.0 - m_progress, !push, 0.0, false);
}

void CPageTransition::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), argb(BrandColors::magenta));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    auto draw = [&](const QPixmap& page, const CPageTransitionsBuilder::PageTransform& transform) {
        if (page.isNull() || transform.opacity <= 0.0)
            return;
        painter.setOpacity(transform.opacity);
        painter.drawPixmap(QPointF(transform.offset.x() * width(), transform.offset.y() * height()), page);
    };
    draw(m_below, belowTransform());
    draw(m_above, aboveTransform());
}

void CPageTransition::finish()
{
    hide();
    auto done = std::move(m_onFinished);
    deleteLater();
    if (done)
        done();
}
