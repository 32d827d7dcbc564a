/*
 * Draws the whole celebration card in a single paintEvent(), with no child widgets for the text or
 * the button. show() creates the dialog, starts its entrance and pushes it as a popup. Separate
 * animation controllers drive the entrance, the coin's pulse, the sparkles and the count-up; each
 * new value only asks for a repaint, and painting reads the current values through the small
 * getters. Clicks and the cursor are tested against the same button rectangle that is painted. The
 * constants fix the card's vertical layout, while horizontal positions follow the widget's width.
 */
#include "app/features/coins/coins_celebration_dialog.h"

#include "app/core/navigation/navigator.h"
#include "app/core/random/random_source.h"
#include "app/features/coins/coins_routes.h"
#include "app/features/coins/get_coins_style.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kParticleCount = 10;
// One direction of the pulse only; swelling and shrinking back takes twice this, 2400 ms.
constexpr qint64 kPulseMs = 1200;
constexpr qint64 kSparkleMs = 2000;
constexpr qint64 kCountUpMs = 800;
constexpr qint64 kEntranceMs = 400;
// Both taps are timed from the constructor, so the second comes 300 ms after the first. They
// follow the heavy impact that show() gives.
constexpr qint64 kFirstTapMs = 200;
constexpr qint64 kSecondTapMs = 500;
constexpr int kCardWidth = 340;
constexpr int kCelebrationPadding = 28;
constexpr int kCardRadius = 24;
constexpr int kStage = 140;
constexpr int kCoin = 88;
constexpr int kCoinIcon = 44;
constexpr int kCelebrationChipHeight = 40;
constexpr int kCelebrationChipIcon = 18;
constexpr int kButtonHeight = 52;
constexpr double kElasticPeriod = 0.4;
constexpr Curve kEaseInOut = Curve::cubic(0.42, 0.0, 0.58, 1.0);

// Vertical positions inside the card, top to bottom.
constexpr int kStageTop = kCelebrationPadding;
// Each position builds on the one above, so changing one height moves all that follows. The count
// starts at 28 + 140 + 8 = 176, the label at 240, the chip at 280 and the button at 344, which
// makes the card 344 + 52 + 28 = 424 high.
constexpr int kCountTop = kStageTop + kStage + 8;
constexpr int kCountHeight = 64;
constexpr int kLabelTop = kCountTop + kCountHeight;
constexpr int kLabelHeight = 24;
constexpr int kChipTop = kLabelTop + kLabelHeight + 16;
constexpr int kButtonTop = kChipTop + kCelebrationChipHeight + 24;
constexpr int kCardHeight = kButtonTop + kButtonHeight + kCelebrationPadding;

} // namespace

CoinsCelebrationDialog::CoinsCelebrationDialog(
    double coinsAdded, double newBalance, std::unique_ptr<RandomSource> random, QWidget* parent)
    : QWidget(parent)
    , coinsAdded(coinsAdded)
    , newBalance(newBalance)
{
    setObjectName(QStringLiteral("coinsCelebrationDialog"));
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
    if (!random)
        random = RandomSource::system();
    // The particles are drawn from the random source once and kept, so each repaint shows the same
    // set further along instead of a new scatter.
    for (int i = 0; i < kParticleCount; ++i)
        m_particles.append(SparkleParticle::random(*random));

    m_pulseController = new AnimationController(kPulseMs, this);
    m_sparkleController = new AnimationController(kSparkleMs, this);
    m_countUpController = new AnimationController(kCountUpMs, this);
    for (AnimationController* controller : { m_pulseController, m_sparkleController, m_countUpController })
        connect(controller, &AnimationController::valueChanged, this, [this] { update(); });
    // The pulse runs forth and back.
    connect(m_pulseController, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        // Each end of the run starts the opposite one, so the pulse never settles. The connection
        // is made before forward() below, so no status change is missed.
        if (status == AnimationController::Status::completed)
            m_pulseController->reverse();
        else if (status == AnimationController::Status::dismissed)
            m_pulseController->forward();
    });
    m_pulseController->forward();
    m_sparkleController->repeat();
    m_countUpController->forward();
    ClockTimer::singleShot(kFirstTapMs, this, [] { HapticFeedback::mediumImpact(); });
    ClockTimer::singleShot(kSecondTapMs, this, [] { HapticFeedback::lightImpact(); });
}

CoinsCelebrationDialog::~CoinsCelebrationDialog() = default;

QCoro::Task<> CoinsCelebrationDialog::show(QWidget* context, double coinsAdded, double newBalance)
{
    // Without a context or a navigator nothing happens at all, not even the haptic.
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    HapticFeedback::heavyImpact();
    auto* dialog = new CoinsCelebrationDialog(coinsAdded, newBalance);
    // Started before the push, so the first paint already finds an entrance controller. Without
    // one, entranceProgress() is 1 and the card would appear at full size.
    dialog->playEntrance();
    Navigator::setClosesOnEscape(dialog, false); // it stays until "Awesome!"
    PopupRouteOptions options;
    options.barrierColor = GetCoinsStyle::standard().scrim;
    options.barrierDismissible = false;
    // show() finishes only after the awaited push does, so a caller can await it before going on.
    co_await navigator->pushPopup(dialog, options, { QStringLiteral("CoinsCelebrationDialog"), {} });
}

void CoinsCelebrationDialog::playEntrance()
{
    // The controller is made on the first call and reused, so a repeated call doesn't connect a
    // second repaint.
    if (!m_entrance) {
        m_entrance = new AnimationController(kEntranceMs, this);
        connect(m_entrance, &AnimationController::valueChanged, this, [this] { update(); });
    }
    m_entrance->forward(0.0);
}

double CoinsCelebrationDialog::entranceProgress() const
{
    return m_entrance ? m_entrance->value() : 1.0;
}

QString CoinsCelebrationDialog::formatCoins(double value)
{
    // Whole values have no decimals and others have one: 5 gives "5" and 2.5 gives "2.5". A value
    // that only rounds to a whole number keeps its decimal, so 2.96 gives "3.0".
    if (value == std::floor(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'f', 1);
}

QString CoinsCelebrationDialog::countUpText() const
{
    // The amount is scaled by the animation's progress. For 50 coins, 0.5 shows "+25" and 0.25
    // shows "+12.5", so a decimal can come and go during the count even when the total is whole.
    return QStringLiteral("+") + formatCoins(coinsAdded * m_countUpController->value());
}

QString CoinsCelebrationDialog::balanceText() const
{
    return QStringLiteral("New balance: %1 coins").arg(formatCoins(newBalance));
}

double CoinsCelebrationDialog::sparkleProgress() const
{
    return m_sparkleController->value();
}

double CoinsCelebrationDialog::pulseScale() const
{
    // Uses the same controller and curve as glowOpacity(), so the coin is largest when its glow is
    // strongest. Halfway, the scale is 1.04 and the glow 0.5.
    return lerp(1.0, 1.08, kEaseInOut.transform(m_pulseController->value()));
}

double CoinsCelebrationDialog::glowOpacity() const
{
    return lerp(0.3, 0.7, kEaseInOut.transform(m_pulseController->value()));
}

QSize CoinsCelebrationDialog::sizeHint() const
{
    // As wide as the screen it is shown over, less its margin on either side.
    const QWidget* screen = parentWidget();
    if (!screen)
        return QSize(kCardWidth, kCardHeight);
    // The max() keeps a parent narrower than its two margins from giving a negative width.
    return QSize(std::max(0, screen->width() - 2 * GetCoinsStyle::standard().celebrationMargin), kCardHeight);
}

QRect CoinsCelebrationDialog::awesomeButtonRect() const
{
    return QRect(kCelebrationPadding, kButtonTop, width() - 2 * kCelebrationPadding, kButtonHeight);
}

// Hides QWidget::close(), which isn't virtual, so a call through a QWidget pointer does not come
// here.
void CoinsCelebrationDialog::close()
{
    HapticFeedback::lightImpact();
    CoinsRoutes::popIfTop(this);
}

void CoinsCelebrationDialog::mouseReleaseEvent(QMouseEvent* event)
{
    // The button acts on release, and only the place of the release is tested.
    if (event->button() == Qt::LeftButton && awesomeButtonRect().contains(event->position().toPoint()))
        close();
}

void CoinsCelebrationDialog::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(awesomeButtonRect().contains(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CoinsCelebrationDialog::paintEvent(QPaintEvent*)
{
    const GetCoinsStyle& style = GetCoinsStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The entrance: fades in while it grows from half size along an elastic curve.
    const double entrance = entranceProgress();
    // The elastic curve overshoots 1, so the card grows a little past full size before it settles.
    // Opacity follows the plain progress instead, which keeps the fade steady.
    const double scale = lerp(0.5, 1.0, Curve::elasticOut(kElasticPeriod).transform(entrance));
    painter.setOpacity(std::clamp(entrance, 0.0, 1.0));
    // Moving the centre to the origin, scaling and moving back makes the card grow about its
    // middle instead of its top left corner. All later drawing inherits this transform.
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    painter.setPen(Qt::NoPen);
    painter.setBrush(style.celebrationCard);
    painter.drawRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);

    // The stage: sparkles behind the pulsing coin.
    const QRectF stage((width() - kStage) / 2.0, kStageTop, kStage, kStage);
    // Saved and restored so that the stage's offset doesn't carry over to the coin and the text.
    painter.save();
    painter.translate(stage.topLeft());
    SparklePainter(sparkleProgress(), m_particles, style.accent).paint(painter, stage.size());
    painter.restore();

    painter.save();
    // The origin moves to the stage's centre and the coin's rectangle is laid around it, so the
    // pulse scales the coin in place.
    painter.translate(stage.center());
    painter.scale(pulseScale(), pulseScale());
    const QRectF coin(-kCoin / 2.0, -kCoin / 2.0, kCoin, kCoin);
    QColor glow = style.accent;
    // The rings go from the largest to the smallest and overlap, so the faint layers add up
    // towards the coin. The outermost is 88 + 2 * 20 = 128 wide, and at the full pulse of 1.08
    // about 138, which still fits the stage of 140.
    for (int ring = 4; ring >= 1; --ring) {
        glow.setAlphaF(glowOpacity() * 0.18);
        painter.setBrush(glow);
        painter.drawEllipse(coin.adjusted(-ring * 5.0, -ring * 5.0, ring * 5.0, ring * 5.0));
    }
    QLinearGradient fill(coin.topLeft(), coin.bottomRight());
    fill.setColorAt(0, style.accent.lighter(135));
    fill.setColorAt(1, style.accent);
    painter.setPen(QPen(style.accent, 3));
    painter.setBrush(fill);
    // Inset by half the pen's width of 3, so the outline's outer edge lands on the coin's 88
    // circle.
    painter.drawEllipse(coin.adjusted(1.5, 1.5, -1.5, -1.5));
    MaterialIcons::paint(painter, QRectF(-kCoinIcon / 2.0, -kCoinIcon / 2.0, kCoinIcon, kCoinIcon),
        MaterialIcon::monetization_on, style.foreground);
    painter.restore();

    painter.setFont(style.countUp.font());
    painter.setPen(style.countUp.color);
    painter.drawText(QRectF(0, kCountTop, width(), kCountHeight), Qt::AlignCenter, countUpText());
    painter.setFont(style.celebrationLabel.font());
    painter.setPen(style.celebrationLabel.color);
    painter.drawText(QRectF(0, kLabelTop, width(), kLabelHeight), Qt::AlignCenter, QStringLiteral("Coins Added"));

    // The new balance's chip.
    const QFontMetrics chipMetrics(style.chip.font());
    // Padding, icon, gap, text and padding: a text 120 wide gives 16 + 18 + 8 + 120 + 16 = 178. It
    // must be measured with the font that draws the text below, or the chip won't fit it.
    const double chipWidth = 16 * 2 + kCelebrationChipIcon + 8 + chipMetrics.horizontalAdvance(balanceText());
    const QRectF chip((width() - chipWidth) / 2.0, kChipTop, chipWidth, kCelebrationChipHeight);
    painter.setPen(QPen(style.faint, 1));
    painter.setBrush(style.tileFill);
    painter.drawRoundedRect(chip, kCelebrationChipHeight / 2.0, kCelebrationChipHeight / 2.0);
    MaterialIcons::paint(painter,
        QRectF(chip.left() + 16, chip.center().y() - kCelebrationChipIcon / 2.0, kCelebrationChipIcon,
            kCelebrationChipIcon),
        MaterialIcon::monetization_on, style.coin);
    painter.setFont(style.chip.font());
    painter.setPen(style.chip.color);
    // The text starts 16 + 18 + 8 = 42 from the chip's left edge, just after the icon and its gap.
    painter.drawText(
        chip.adjusted(16 + kCelebrationChipIcon + 8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, balanceText());

    const QRectF button = awesomeButtonRect();
    // Clears the pen left from the chip's text, which would otherwise outline the button.
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.accent);
    painter.drawRoundedRect(button, style.buttonRadius, style.buttonRadius);
    painter.setFont(style.button.font());
    painter.setPen(style.button.color);
    painter.drawText(button, Qt::AlignCenter, QStringLiteral("Awesome!"));
}
