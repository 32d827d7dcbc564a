/*
 * Builds the searching screen once in the constructor and then drives it along two separate paths.
 * refresh() copies the controller's figures into the tip, the chips and the live counts, while
 * five looping animations push their values straight into the radar and the backdrop. The close
 * button and the Cancel button both end in cancel(), which hands the request to the controller.
 * The controller is held by reference, so it must outlive the view.
 */
#include "app/features/connect/searching_view.h"

#include "app/features/connect/live_stat_group.h"
#include "app/features/connect/matchmaking_waiting_controller.h"
#include "app/features/connect/matchmaking_waiting_style.h"
#include "app/features/connect/searching_backdrop.h"
#include "app/features/connect/searching_texts.h"
#include "app/features/connect/tip_headline.h"
#include "app/features/connect/waiting_buttons.h"
#include "app/features/connect/waiting_info_chip.h"
#include "app/features/connect/waiting_radar.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/plain_label.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A round filled disc behind the close glyph.
class SearchingCloseDisc : public QWidget {
public:
    SearchingCloseDisc(int diameter, const QColor& fill, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
    {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawEllipse(rect());
    }

private:
    QColor m_fill;
};

// A repeating controller read back and forth: 0 to 1 and back, eased each way.
double backAndForth(double value, const Curve& curve)
{
    // Doubling the first half and mirroring the second gives 0.25 -> 0.5, 0.5 -> 1 and 0.75 ->
    // 0.5. Both ends of the cycle fold to 0, so the value doesn't jump when the controller starts
    // over.
    const double folded = value < 0.5 ? value * 2 : 2 - value * 2;
    return curve.transform(folded);
}

// The controller is already repeating when it is returned, so a caller only has to connect to
// valueChanged.
AnimationController* repeating(qint64 ms, QObject* owner)
{
    auto* controller = new AnimationController(ms, owner);
    controller->repeat();
    return controller;
}

} // namespace

SearchingView::SearchingView(
    MatchmakingWaitingController& controller, QList<FloatingParticle> particles, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("searching"));
    // The style is read once, here. No other method of the view asks for it again, so a later
    // change of the current style doesn't reach widgets that already exist.
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    // Created before its siblings, so they stack above it. It joins no layout; resizeEvent() gives
    // it its size.
    m_backdrop = new SearchingBackdrop(
        SearchingBackdrop::Colors {
            .page = style.page,
            .scrim = style.scrim,
            .brand = style.brand,
            .brandLight = style.brandLight,
            .darkMagenta = style.darkMagenta,
            .particleTint = style.particleTint,
            .particleLight = style.particleLight,
            .glowStrength = style.glowStrength,
        },
        std::move(particles), this);

    const WaitingInfoChip::Style chip {
        .fill = style.chipFill, .border = style.chipBorder, .text = style.chipText, .height = style.chipHeight
    };
    auto* closeDisc = new SearchingCloseDisc(style.closeDiameter, style.closeFill, this);
    // The button takes the disc as its last argument and shares its diameter, so glyph and fill
    // line up without a layout between them. Only the disc is added to the top bar.
    m_close = new RoundIconButton(
        MaterialIcon::close, 20, style.closeDiameter, style.closeIcon, [this] { cancel(); }, closeDisc);
    m_close->setObjectName(QStringLiteral("searchingClose"));
    m_waitChip = new WaitingInfoChip(MaterialIcon::schedule, chip, this);
    m_waitChip->setObjectName(QStringLiteral("waitEstimate"));
    auto* topBar = new QHBoxLayout;
    topBar->addWidget(closeDisc);
    topBar->addStretch();
    topBar->addWidget(m_waitChip);

    m_radar = new WaitingRadar(style.radarSize, style.radarDisc, style.brand, style.brandLight, this);
    m_headline = new TipHeadline(style.tip, style.tipSlideMs, style.tipSlide, this);
    m_headline->setObjectName(QStringLiteral("searchingTip"));
    m_elapsedChip = new WaitingInfoChip(MaterialIcon::timer, chip, this);
    m_elapsedChip->setObjectName(QStringLiteral("elapsedTime"));

    const LiveStatGroup::Style stat { .count = style.statCount,
        .label = style.statLabel,
        .fadeMs = style.countFadeMs,
        .ring = style.avatarRing,
        .avatarFill = style.closeFill,
        .avatarGlyph = style.statLabel.color };
    m_chatting = new LiveStatGroup(3, QStringLiteral("chatting"), stat, this);
    m_searching = new LiveStatGroup(2, QStringLiteral("searching"), stat, this);
    auto* dot = plainLabel(QStringLiteral("·"), this);
    dot->setFont(style.statLabel.font());
    // palette() hands out a read-only reference, so the colour is changed on a copy that is then
    // set back.
    QPalette dotColours = dot->palette();
    dotColours.setColor(QPalette::WindowText, style.statLabel.color);
    dot->setPalette(dotColours);
    auto* stats = new QHBoxLayout;
    stats->setSpacing(10);
    stats->addStretch();
    stats->addWidget(m_chatting);
    stats->addWidget(dot);
    stats->addWidget(m_searching);
    stats->addStretch();

    m_cancel = new WaitingOutlinedButton(
        QStringLiteral("Cancel"), [this] { cancel(); }, style.cancelButton, style.cancelBorder, this);
    m_cancel->setObjectName(QStringLiteral("searchingCancel"));

    // The middle column scrolls when the window is too short for it, and sits centred otherwise.
    auto* middle = new QWidget;
    auto* column = new QVBoxLayout(middle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Spare height is shared 2 to 3 with the stretch at the end of the column: 100 px to spare
    // puts 40 above the radar and 60 below the counts.
    column->addStretch(2);
    column->addWidget(m_radar, 0, Qt::AlignHCenter);
    column->addSpacing(28);
    column->addWidget(m_headline);
    column->addSpacing(16);
    column->addWidget(m_elapsedChip, 0, Qt::AlignHCenter);
    column->addSpacing(22);
    column->addLayout(stats);
    column->addStretch(3);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("searchingScroll"));
    setClearScrollContent(scroll, middle);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(style.pagePadding.left(), 16, style.pagePadding.right(), style.pagePadding.bottom());
    layout->setSpacing(0);
    layout->addLayout(topBar);
    // The scroll area alone has a stretch factor and takes all the leftover height. The top bar
    // and the Cancel button stay outside it, so they remain in view while the middle scrolls.
    layout->addWidget(scroll, 1);
    layout->addSpacing(12);
    layout->addWidget(m_cancel);

    // Both calls use the child widgets through their member pointers, so they have to come after
    // everything above. The refresh fills in the texts and counts before the view is first shown.
    startAnimations();
    refresh();
}

// Runs five independent loops. Each connection names the widget it changes as its context object,
// so Qt drops the connection when that widget is destroyed and the lambda can't reach a dead
// pointer.
void SearchingView::startAnimations()
{
    AnimationController* pulse = repeating(3000, this);
    // The disc's scale goes from 1.0 up to 1.15 halfway through the cycle and back to 1.0 at its
    // end.
    connect(pulse, &AnimationController::valueChanged, m_radar,
        [this](double v) { m_radar->setPulse(1.0 + 0.15 * backAndForth(v, Curves::easeInOut)); });
    AnimationController* ripple = repeating(2000, this);
    // The ripple runs one way only. The radar wraps it with fmod, where 1 and 0 give the same
    // rings, so the restart doesn't show.
    connect(ripple, &AnimationController::valueChanged, m_radar,
        [this](double v) { m_radar->setRipple(Curves::easeOut.transform(v)); });
    AnimationController* shimmer = repeating(2500, this);
    connect(shimmer, &AnimationController::valueChanged, m_radar,
        [this](double v) { m_radar->setShimmer(Curves::easeInOut.transform(v)); });
    AnimationController* gradient = repeating(16'000, this);
    // Being folded, the 16 s cycle spends 8 s raising the glow and 8 s lowering it.
    connect(gradient, &AnimationController::valueChanged, m_backdrop,
        [this](double v) { m_backdrop->setGlow(backAndForth(v, Curves::easeInOut)); });
    AnimationController* drift = repeating(20'000, this);
    // The drift passes on the raw controller value, with neither folding nor easing.
    connect(drift, &AnimationController::valueChanged, m_backdrop, &SearchingBackdrop::setFloat);
}

// Nothing here subscribes to the controller, so the view's owner has to call this whenever the
// figures change. Calling it often is cheap for the tip and the chips, which return early when
// their text is the same.
void SearchingView::refresh()
{
    const MatchmakingWaitingController& logic = m_controller;
    m_headline->setText(logic.currentTip());
    m_elapsedChip->setText(SearchingTexts::formatElapsedTime(logic.waitTimeSeconds()));
    const std::optional<QString> wait = SearchingTexts::formatEstimatedWait({
        .waitTimeSeconds = logic.waitTimeSeconds(),
        .waitEstimate = logic.waitEstimate(),
        .hasWaitData = logic.hasWaitData(),
        .estimatedWaitSeconds = logic.estimatedWaitSeconds(),
    });
    // With no estimate the text is cleared as well as the chip hidden, so waitChip()->text()
    // doesn't keep an outdated figure.
    m_waitChip->setText(wait.value_or(QString()));
    m_waitChip->setVisible(wait.has_value());
    m_chatting->setCount(SearchingTexts::chattingCount(logic.totalChatting()));
    m_searching->setCount(SearchingTexts::searchingCount(logic.queueSearching(), logic.totalSearching()));
}

// Stretches the backdrop over the whole view, margins included, which the layout wouldn't do, and
// puts it back beneath its siblings.
void SearchingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
    m_backdrop->lower();
}

// Only forwards the request. The view doesn't hide itself or stop its animations here.
void SearchingView::cancel()
{
    m_controller.cancelMatchmaking();
}
