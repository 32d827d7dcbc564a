/*
 * Lays the Connect tab's controls over the selfie: a top bar and a block of content near the
 * bottom, built anew for each phase of the controller. The controller's changed() leads to
 * rebuild(), which replaces both widgets on a new phase and otherwise just refreshes the busy
 * state of the cards. Positions are set by hand in layoutContent(), which runs after a build, on a
 * resize and on each animation value, and reports the area left free between the two. Taps go
 * either to the controller, which runs the search, or to the callbacks in m_actions.
 */
#include "app/features/connect/home/connect_home_overlay.h"

#include "app/core/design/styled_text.h"
#include "app/features/connect/home/connect_action_card.h"
#include "app/features/connect/home/connect_circle_button.h"
#include "app/features/connect/home/connect_glyphs.h"
#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/home/connect_home_style.h"
#include "app/features/connect/home/connect_intent_top_bar.h"
#include "app/features/connect/home/intention_wheel.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The base look shared by the tab's glass buttons; the preferences chip starts from a copy and
// makes it smaller. Disabled colors equal the enabled ones, so being disabled does not change the
// look.
FilledButton::Style connectGlassButton()
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    FilledButton::Style style;
    style.fill = s.chipFill;
    style.disabledFill = s.chipFill;
    style.foreground = s.buttonLabel.color;
    style.disabledForeground = s.buttonLabel.color;
    style.height = s.buttonHeight;
    style.radius = 16;
    style.label = s.buttonLabel;
    style.fullWidth = true;
    style.haptic = true;
    return style;
}

// A glass button whose icon is one of the tab's own glyphs, drawn before its label.
class ConnectGlyphButton : public FilledButton {
public:
    // The style passes through withRoomForGlyph() before it reaches the base class, so a caller's
    // own icon, icon size and icon spacing are replaced.
    ConnectGlyphButton(ConnectGlyph glyph, const QString& label, std::function<void()> onTap, QWidget* parent,
        FilledButton::Style style = connectGlassButton())
        : FilledButton(label, std::move(onTap), withRoomForGlyph(std::move(style)), parent)
        , m_glyph(glyph)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first, so the glyph lands on top of the finished button.
        FilledButton::paintEvent(event);
        const ConnectHomeStyle& s = ConnectHomeStyle::standard();
        QPainter p(this);
        const FilledButton::Style& style = buttonStyle();
        const QFontMetricsF metrics(style.label.font());
        // Icon, gap and label are centered as one group, which has to match where the base class
        // puts the label. With a width of 200, an icon of 20, a gap of 8 and a label of 92, the
        // group is 120 wide and the glyph starts at 40.
        const double content = style.iconSize + style.iconSpacing + metrics.horizontalAdvance(text());
        const double left = (width() - content) / 2;
        paintConnectGlyph(p, QRectF(left, (height() - style.iconSize) / 2.0, style.iconSize, style.iconSize), m_glyph,
            s.buttonLabel.color);
    }

private:
    // The button keeps room for an icon that this class draws itself (a stroke, not a fill).
    static FilledButton::Style withRoomForGlyph(FilledButton::Style style)
    {
        // A path of 0.01 by 0.01 is not empty, so the style counts as having an icon, yet it is
        // too small to be noticed under the glyph.
        QPainterPath room;
        room.addRect(0, 0, 0.01, 0.01);
        style.icon = room;
        // Depends on the height set before this call: the 36 px chip gets a 16 px glyph, and a
        // button above 40 px gets 20.
        style.iconSize = style.height > 40 ? 20 : 16;
        style.iconSpacing = 8;
        return style;
    }
    ConnectGlyph m_glyph;
};

} // namespace

// The controller and its phase animation are used without null checks here and in the layout, so
// both must exist before the overlay and stay alive as long as it does.
ConnectHomeOverlay::ConnectHomeOverlay(
    ConnectHomeController* controller, ConnectVerse* verse, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_verse(verse)
    , m_actions(std::move(actions))
{
    connect(m_controller, &ConnectHomeController::changed, this, &ConnectHomeOverlay::rebuild);
    // Each animation step moves and fades the existing content without rebuilding it.
    connect(
        m_controller->phaseAnimation(), &AnimationController::valueChanged, this, &ConnectHomeOverlay::layoutContent);
    // Builds the current phase at once, since changed() may not fire until later.
    rebuild();
}

// Any id other than the two tested, an empty one included, gets the Bible study name. The line
// break in the second name splits it over two lines.
QString ConnectHomeOverlay::intentionName(const QString& intentId)
{
    if (intentId == QLatin1String("make_friends"))
        return QStringLiteral("Fellowship");
    if (intentId == QLatin1String("emotional_support"))
        return QStringLiteral("Emotional Support\n& Prayer");
    return QStringLiteral("Group Bible Study");
}

// Uses the same fallback as intentionName(), so name and emoji stay paired for an unknown id.
QString ConnectHomeOverlay::intentionEmoji(const QString& intentId)
{
    if (intentId == QLatin1String("make_friends"))
        return QStringLiteral("🤝");
    if (intentId == QLatin1String("emotional_support"))
        return QStringLiteral("🙏");
    return QStringLiteral("📖");
}

QString ConnectHomeOverlay::soloSubtitle(const QString& intentId)
{
    // Tested before isGroupOnly(), which also covers Bible study and would give it the general
    // group wording.
    if (intentId == QLatin1String("bible_study"))
        return QStringLiteral("Join a Bible study group");
    return ConnectHomeController::isGroupOnly(intentId) ? QStringLiteral("Match me into a group")
                                                        : QStringLiteral("Match me with someone");
}

// Starts a group search directly when the intention allows nothing else; otherwise it opens the
// match mode sheet and leaves the choice of mode to it.
void ConnectHomeOverlay::onSoloTapped()
{
    const QString intent = m_controller->selectedCategory().value_or(QString());
    // A tap during a running flow or search is ignored, as is one with no intention chosen, where
    // the missing category has become an empty string.
    if (m_controller->isBusy() || intent.isEmpty())
        return;
    if (ConnectHomeController::isGroupOnly(intent)) {
        ConnectHomeController::saveLastMode(intent, QStringLiteral("group"));
        // The returned task is not awaited: a QCoro task starts running at the call, and the tap
        // handler goes on when it first suspends.
        m_controller->startMatchFlow(true, QStringLiteral("group"));
    } else if (m_actions.showMatchModeSheet) {
        m_actions.showMatchModeSheet();
    }
}

void ConnectHomeOverlay::onPartyTapped()
{
    const QString intent = m_controller->selectedCategory().value_or(QString());
    if (m_controller->isBusy() || intent.isEmpty())
        return;
    ConnectHomeController::saveLastMode(intent, QStringLiteral("party"));
    // Not solo and without a match mode: this is the party path. The mode is stored first, so it
    // is remembered even if the flow stops at one of its gates.
    m_controller->startMatchFlow(false, std::nullopt);
}

// Compares the controller's phase with the one last built. Within a phase the widgets stay, so
// text that depends on the intention, such as the solo subtitle, is fixed when the phase is built.
void ConnectHomeOverlay::rebuild()
{
    const int phase = int(m_controller->phase());
    if (phase == m_builtPhase) {
        // These cards exist in the sub-options phase; among the categories both pointers are null
        // and there is nothing to update.
        if (m_solo)
            m_solo->setBusy(m_controller->isBusy());
        if (m_party)
            m_party->setBusy(m_controller->isBusy());
        return;
    }
    m_builtPhase = phase;
    // Later: a tap on the old content may be what changed the phase.
    for (QWidget* old : { m_topBar, m_content }) {
        if (old) {
            // Hidden right away because deleteLater() waits for the event loop, and the old
            // widgets would otherwise show together with the new ones.
            old->hide();
            old->deleteLater();
        }
    }
    // These three live inside the old content and go with it. Cleared here, they are set again by
    // the builder of the phase that has them, and layoutContent() takes a null wheel to mean there
    // is none.
    m_wheel = nullptr;
    m_solo = nullptr;
    m_party = nullptr;
    const bool categories = m_controller->phase() == ConnectHomeController::Phase::categories;
    m_topBar = categories ? buildIntentTopBar() : buildSubOptionsTopBar();
    m_content = categories ? buildCategoryCards() : buildSubOptionCards();
    // The content owns this effect; layoutContent() finds it there and sets its opacity from the
    // animation.
    m_content->setGraphicsEffect(new QGraphicsOpacityEffect(m_content));
    // Qt leaves a child hidden when it is added to a parent that is already visible, so a later
    // phase needs these explicit calls.
    m_topBar->show();
    m_content->show();
    layoutContent();
}

QWidget* ConnectHomeOverlay::buildIntentTopBar()
{
    return new ConnectIntentTopBar(m_verse,
        { .showHowItWorks = m_actions.showHowItWorks,
            .openHistory = m_actions.openHistory,
            .whyThisVerse = m_actions.whyThisVerse },
        this);
}

// The title wraps in a narrow window, so the bar's height depends on its width; layoutContent()
// asks for that height.
QWidget* ConnectHomeOverlay::buildSubOptionsTopBar()
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(s.sideMargin, 16, s.sideMargin, 0);
    row->setSpacing(10);
    auto* back = new ConnectCircleButton(
        40,
        [](QPainter& p, const QRectF& area) {
            MaterialIcons::paint(p, area, MaterialIcon::arrow_back, ConnectHomeStyle::standard().buttonLabel.color);
        },
        [this] { m_controller->backToCategories(); }, bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setAccessibleName(QStringLiteral("Back"));
    row->addWidget(back);
    auto* title = new StyledText(QStringLiteral("How do you want to match?"), s.title.withSize(18), bar);
    title->setWordWrap(true);
    row->addWidget(title, 1);
    // Height is lowered to 36 before the button is made, which also selects the smaller glyph, and
    // the radius of 18 is half of it, for fully round ends.
    FilledButton::Style chip = connectGlassButton();
    chip.fullWidth = false;
    chip.height = 36;
    chip.radius = 18;
    chip.horizontalPadding = 14;
    chip.label = s.buttonLabel.withSize(13);
    auto* preferences = new ConnectGlyphButton(
        ConnectGlyph::tune, QStringLiteral("Preferences"),
        [this] {
            if (m_actions.showPreferences)
                m_actions.showPreferences();
        },
        bar, chip);
    preferences->setObjectName(QStringLiteral("preferencesChip"));
    preferences->setFixedHeight(36);
    row->addWidget(preferences);
    return bar;
}

QWidget* ConnectHomeOverlay::buildCategoryCards()
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* header = new QHBoxLayout;
    // Balances the 36 px gear at the other end, so the title is centered over the column and not
    // just over the space left of the gear.
    header->addSpacing(36);
    auto* title = new StyledText(QStringLiteral("Select your intention"), s.subtitle, column);
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(title, 1);
    auto* gear = new ConnectCircleButton(
        36,
        [](QPainter& p, const QRectF& area) {
            MaterialIcons::paint(p, area, MaterialIcon::settings, ConnectHomeStyle::standard().buttonLabel.color);
        },
        [this] {
            if (m_actions.showPreferences)
                m_actions.showPreferences();
        },
        column);
    gear->setObjectName(QStringLiteral("preferencesButton"));
    gear->setAccessibleName(QStringLiteral("Match preferences"));
    header->addWidget(gear);
    layout->addLayout(header);
    // Kept in a member because layoutContent() shortens the wheel when the window is low.
    m_wheel = new IntentionWheel(m_controller, column);
    layout->addWidget(m_wheel);
    return column;
}

// The intention is read once, for the solo subtitle; the tap handlers read it again from the
// controller when they run.
QWidget* ConnectHomeOverlay::buildSubOptionCards()
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    const QString intent = m_controller->selectedCategory().value_or(QString());
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(s.cardSpacing);
    m_solo = new ConnectActionCard(
        QStringLiteral("🙋"), QStringLiteral("I'm By Myself"), soloSubtitle(intent), [this] { onSoloTapped(); }, column);
    m_solo->setObjectName(QStringLiteral("soloCard"));
    m_party = new ConnectActionCard(
        QStringLiteral("👥"), QStringLiteral("Invite Friends"), QStringLiteral("Create a party and queue together"),
        [this] { onPartyTapped(); }, column);
    m_party->setObjectName(QStringLiteral("partyCard"));
    // Set at build time as well, since a flow may already be running when the cards appear and
    // rebuild() refreshes them only on a later changed().
    m_solo->setBusy(m_controller->isBusy());
    m_party->setBusy(m_controller->isBusy());
    layout->addWidget(m_solo);
    layout->addWidget(m_party);
    // Creating and joining a group go to m_actions, not through startMatchFlow() as the cards
    // above can; an unset callback makes the tap do nothing.
    auto* row = new QHBoxLayout;
    row->setSpacing(s.cardSpacing);
    auto* create = new ConnectGlyphButton(
        ConnectGlyph::addCircle, QStringLiteral("Create Group"),
        [this] {
            if (m_actions.createRoom)
                m_actions.createRoom();
        },
        column);
    create->setObjectName(QStringLiteral("createGroup"));
    auto* join = new ConnectGlyphButton(
        ConnectGlyph::search, QStringLiteral("Join Group"),
        [this] {
            if (m_actions.joinRoom)
                m_actions.joinRoom();
        },
        column);
    join->setObjectName(QStringLiteral("joinGroup"));
    row->addWidget(create);
    row->addWidget(join);
    layout->addLayout(row);
    return column;
}

namespace {

// The least space between the top bar and the controls below it.
constexpr int kGapBelowTopBar = 8;

} // namespace

// Places the bar at the top, then sizes the content from the bottom up. The order matters: the
// bar's height sets the room, the room sets the wheel's height, and that in turn sets the
// content's height and top.
void ConnectHomeOverlay::layoutContent()
{
    // A resize or animation step may arrive while there is nothing to place.
    if (!m_topBar || !m_content)
        return;
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    // A title that wraps needs the height of its lines at this width.
    const int barHeight
        = m_topBar->hasHeightForWidth() ? m_topBar->heightForWidth(width()) : m_topBar->sizeHint().height();
    // Takes the larger height, so the bar never gets less than its size hint, even when its lines
    // fit in less at this width.
    const int barBottom = std::max(barHeight, m_topBar->sizeHint().height());
    m_topBar->setGeometry(0, 0, width(), barBottom);
    const double shown = m_controller->phaseAnimation()->value();
    // Fills the window between the side margins up to 520 px; with margins of 20, a window of 400
    // gives 360 and one of 800 gives 520.
    const int contentWidth = std::min(width() - 2 * s.sideMargin, 520);
    // In a short window the wheel gives up height, so the controls stay below the top bar.
    const int room = height() - s.bottomMargin - barBottom - kGapBelowTopBar;
    if (m_wheel) {
        // Restored to full height before measuring. Without this the hint would come from an
        // already shortened wheel, which could not grow back when the window does.
        m_wheel->setViewportHeight(IntentionWheel::kViewportHeight);
        // With content of 420 and room for 380, over is 40 and the wheel becomes 40 px shorter
        // than its full height.
        const int over = m_content->sizeHint().height() - room;
        if (over > 0)
            m_wheel->setViewportHeight(IntentionWheel::kViewportHeight - over);
    }
    // Measured again because the wheel may just have changed.
    const int contentHeight = m_content->sizeHint().height();
    // contentSlide is a percentage of the content's height. At 10, with content 300 high and the
    // animation half done, the content sits 15 px below its resting place; at 1 the offset is 0.
    const int slide = int((1.0 - shown) * contentHeight * s.contentSlide / 100.0);
    // Rests on the bottom margin unless that would bring it too near the bar. With a bottom margin
    // of 20, content of 300 and a bar ending at 80, a height of 700 gives a top of 380, while a
    // height of 360 would give 40 and is raised to 88.
    const int contentTop = std::max(height() - s.bottomMargin - contentHeight, barBottom + kGapBelowTopBar);
    m_content->setGeometry((width() - contentWidth) / 2, contentTop + slide, contentWidth, contentHeight);
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect()))
        fade->setOpacity(shown);
    // Uses the resting top without the slide, so the free area does not shift with each animation
    // step. A bar ending at 80 and a top of 380 leave 300 px.
    const QRect free(0, barBottom, width(), std::max(0, contentTop - barBottom));
    // This method runs on each animation step, so listeners are told only when the rectangle
    // differs from the last one sent.
    if (free != m_freeArea) {
        m_freeArea = free;
        emit freeAreaChanged(free);
    }
}

void ConnectHomeOverlay::resizeEvent(QResizeEvent*)
{
    // The overlay has no layout of its own, so a new size must be applied to the bar and content
    // here.
    layoutContent();
}

void ConnectHomeOverlay::paintEvent(QPaintEvent*)
{
    // Lets the selfie show in the middle; dark enough at the edges for the text.
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    // The shade fades out over the top 35 percent, is clear to 60 percent and darkens again to the
    // bottom edge: at a height of 800, the clear band runs from 280 to 480. Child widgets are
    // painted after it and so stay unshaded.
    QPainter p(this);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, s.gradientTop);
    shade.setColorAt(0.35, Qt::transparent);
    shade.setColorAt(0.6, Qt::transparent);
    shade.setColorAt(1, s.gradientBottom);
    p.fillRect(rect(), shade);
}
