#include "app/widgets/talvio_logo_widget.h"

#include "packages/design_system/foundation/animation_controller.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

TalvioLogoWidget::TalvioLogoWidget(double size, bool animate, const QColor& primaryColor, const QColor& accentColor,
    bool fastSpin, std::function<void()> onTap, std::unique_ptr<RandomSource> random, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_animate(animate)
    , m_primaryColor(primaryColor)
    , m_accentColor(accentColor)
    , m_fastSpin(fastSpin)
    , m_random(random ? std::move(random) : RandomSource::system())
    , m_cycle(*m_random)
    , m_fastSpinController(new AnimationController(kFastSpinMs, this))
    , m_pressController(new AnimationController(kPressMs, this))
    , m_tapController(new AnimationController(kTapMs, this))
{
    setFixedSize(sizeHint());
    setOnTap(std::move(onTap));
    for (AnimationController* c : { m_fastSpinController, m_pressController, m_tapController })
        connect(c, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    startAnimationCycle();
    // A logo that starts spinning fast spins from the first frame.
    if (m_fastSpin)
        m_fastSpinController->repeat();
}

TalvioLogoWidget::~TalvioLogoWidget() = default;

QSize TalvioLogoWidget::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size));
    return { side, side };
}

void TalvioLogoWidget::startAnimationCycle()
{
    m_cycle.start();
    m_controller = new AnimationController(m_cycle.duration(), this);
    connect(m_controller, &AnimationController::valueChanged, this, [this] {
        if (!m_fastSpin)
            update();
    });
    connect(m_controller, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status == AnimationController::Status::completed)
            onAnimationStatus();
    });
    if (m_animate)
        m_controller->forward(0.0);
}

void TalvioLogoWidget::onAnimationStatus()
{
    if (!m_animate)
        return;
    m_cycle.completeCycle();
    m_controller->setDuration(m_cycle.duration());
    m_controller->forward(0.0);
}

void TalvioLogoWidget::setAnimate(bool animate)
{
    if (m_animate == animate)
        return;
    m_animate = animate;
    if (animate)
        m_controller->forward(0.0);
    else
        m_controller->stop();
    update();
}

void TalvioLogoWidget::setFastSpin(bool fastSpin)
{
    if (m_fastSpin == fastSpin)
        return;
    m_fastSpin = fastSpin;
    if (fastSpin) {
        m_fastSpinController->repeat();
    } else {
        m_fastSpinController->stop();
        m_fastSpinController->reset();
    }
    update();
}

void TalvioLogoWidget::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TalvioLogoWidget::setColors(const QColor& primaryColor, const QColor& accentColor)
{
    m_primaryColor = primaryColor;
    m_accentColor = accentColor;
    update();
}

double TalvioLogoWidget::cycleControllerValue() const
{
    return m_controller->value();
}

double TalvioLogoWidget::cycleValue() const
{
    return m_cycle.curve().transform(m_controller->value());
}

bool TalvioLogoWidget::isCycleRunning() const
{
    return m_controller->isAnimating();
}

bool TalvioLogoWidget::isFastSpinning() const
{
    return m_fastSpinController->isAnimating();
}

TalvioLogoPainter TalvioLogoWidget::currentPainter() const
{
    if (!m_animate && !m_fastSpin)
        return TalvioLogoPainter(m_primaryColor, m_accentColor, 0.5, 1, 1.0, 0.0, false);
    // The slow cycle runs on under the fast spin; its eased value keeps shaping the ellipses.
    const double eased = cycleValue();
    const double widthFactor
        = m_cycle.previousWidthFactor() + (m_cycle.targetWidthFactor() - m_cycle.previousWidthFactor()) * eased;
    if (m_fastSpin) {
        const double spin = m_fastSpinController->value();
        return TalvioLogoPainter(m_primaryColor, m_accentColor, spin, 1, widthFactor, spin, true);
    }
    const int direction = m_cycle.direction();
    return TalvioLogoPainter(m_primaryColor, m_accentColor, eased, direction, widthFactor,
        m_cycle.completedTurns() + eased * direction, false);
}

double TalvioLogoWidget::pressScale() const
{
    return lerp(1.0, kPressedScale, Curves::easeOut.transform(m_pressController->value()));
}

double TalvioLogoWidget::tapScale() const
{
    // Up to 1.08 with an ease-out in the first half, back to 1 with an elastic settle in the second.
    const double t = m_tapController->value();
    if (t < 0.5)
        return lerp(1.0, kTapPeakScale, Curves::easeOut.transform(t / 0.5));
    return lerp(kTapPeakScale, 1.0, Curve::elasticOut(0.4).transform((t - 0.5) / 0.5));
}

double TalvioLogoWidget::scale() const
{
    return pressScale() * tapScale();
}

void TalvioLogoWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double s = scale();
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(s, s);
    painter.translate(-width() / 2.0, -height() / 2.0);
    currentPainter().paint(painter, QSizeF(size()));
}

void TalvioLogoWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_tap.press(event))
        m_pressController->forward();
}

void TalvioLogoWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tap.isPressed() || event->button() != Qt::LeftButton)
        return;
    m_pressController->reverse();
    if (!m_tap.release(event, this))
        return; // a cancelled press
    m_tapController->forward(0.0);
    if (m_onTap)
        m_onTap();
}

// A logo out of sight (a screen under another) stops its motion and resumes it when it returns.
void TalvioLogoWidget::showEvent(QShowEvent*)
{
    for (AnimationController* c : { m_controller, m_fastSpinController, m_pressController, m_tapController })
        c->setPaused(false);
}

void TalvioLogoWidget::hideEvent(QHideEvent*)
{
    for (AnimationController* c : { m_controller, m_fastSpinController, m_pressController, m_tapController })
        c->setPaused(true);
}
