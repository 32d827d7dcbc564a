/*
 * Builds the body of the extension sheet out of the modal's current state. The modal's
 * stateChanged signal leads to refresh(), which compares a text fingerprint of the state with the
 * last one: a difference tears the widgets down and builds them anew, and otherwise just the
 * countdown is updated. A rebuild puts the handle on top, then runs the builder for the modal's
 * view, which leaves pointers to the widgets that refresh(), the pop animation and the accessors
 * need later. Clicks go the other way, through lambdas that call the modal. Heights are added up
 * by hand, because the sheet is measured right after a rebuild.
 */
#include "app/features/coins/extension_modal_views.h"

#include "app/config/feature_flags.h"
#include "app/core/design/styled_text.h"
#include "app/features/coins/extension_modal.h"
#include "app/features/coins/extension_style.h"
#include "app/features/coins/extension_widgets.h"
#include "app/models/subscription_benefits.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

constexpr int kExtensionHandleWidth = 40;
constexpr int kExtensionHandleHeight = 4;

// The small bar at the top of each view.
class ExtensionHandle final : public QWidget {
public:
    explicit ExtensionHandle(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(kExtensionHandleWidth, kExtensionHandleHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ExtensionStyle::current().handle);
        // A corner radius of 2 is half the height of 4, so the ends come out fully round.
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

// An icon on a disc, scaled from its centre (the success check grows in).
class ExtensionIconDisc final : public QWidget {
public:
    ExtensionIconDisc(MaterialIcon icon, QColor foreground, QColor fill, int size, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_foreground(std::move(foreground))
        , m_fill(std::move(fill))
    {
        setFixedSize(size, size);
    }
    // Changes the painting only. The widget keeps its fixed size, so the layout around it does not
    // move while the disc grows.
    void setScale(double scale)
    {
        m_scale = scale;
        update();
    }
    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the middle before scaling; otherwise the disc would grow out of the
        // top left corner.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(m_scale, m_scale);
        const double r = width() / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawEllipse(QPointF(0, 0), r, r);
        // The icon's box has side r, half the disc's diameter: for a size of 64, r is 32 and the
        // box runs from -16 to 16.
        MaterialIcons::paint(painter, QRectF(-r / 2, -r / 2, r, r), m_icon, m_foreground);
    }

private:
    MaterialIcon m_icon;
    QColor m_foreground;
    QColor m_fill;
    double m_scale = 1.0;
};

// Puts one group at the left edge and the other at the right, held apart by the stretch. Adding a
// widget to the layout makes the row its parent, so widgets created with another parent are
// deleted together with the row. Either list may be empty.
QWidget* extensionRow(QList<QWidget*> left, QList<QWidget*> right, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QWidget* w : left)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    for (QWidget* w : right)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

// The order matters at the end: m_pop must exist before the first refresh(), since a modal that
// already stands at its success view makes buildSuccess() start the animation at once.
ExtensionModalViews::ExtensionModalViews(ExtensionModal* modal)
    : QWidget(modal)
    , m_modal(modal)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("extensionModalViews"));
    const ExtensionStyle& style = ExtensionStyle::current();
    m_layout->setContentsMargins(style.sidePadding, 10, style.sidePadding, style.sidePadding);
    m_layout->setSpacing(style.spacing);
    m_pop = new AnimationController(style.successPopMs, this);
    // A tick may come when no disc is there, as after a rebuild into another view; the cast then
    // gives null and the tick is dropped. It is a dynamic_cast because ExtensionIconDisc has no
    // Q_OBJECT, which qobject_cast needs.
    connect(m_pop, &AnimationController::valueChanged, this, [this](double t) {
        if (auto* disc = dynamic_cast<ExtensionIconDisc*>(m_successDisc.data()))
            disc->setScale(Curve::elasticOut(0.4).transform(t));
    });
    // The signal only reports later changes, so the state the modal has now is shown by the direct
    // call after it.
    connect(modal, &ExtensionModal::stateChanged, this, &ExtensionModalViews::refresh);
    refresh();
}

ExtensionModalViews::~ExtensionModalViews() = default;

// Fingerprint of the state that decides which widgets exist and what they say. The remaining time
// is left out on purpose: with it, each tick would rebuild the view. A builder that starts to read
// another value needs it in here too, or a change of that value alone shows nothing.
QString ExtensionModalViews::shape() const
{
    const ExtensionModal& m = *m_modal;
    // Each value has a fixed slot, left empty when its flag is off, and the bars keep neighbours
    // apart: 1 and 12 give "1|12", while 11 and 2 give "11|2". The balance is compared as
    // formatted text, and "l" fills its slot while it loads.
    QStringList parts { QString::number(int(m.view())), m.coverOthers() ? "c" : "", m.partnerCommitted() ? "p" : "",
        m.balanceLoading() ? "l" : ExtensionModal::formatCoinCost(m.coins()), m.paying() ? "$" : "",
        m.showGroupProgress() ? "g" : "", m.selectedExtension() ? QString::number(int(*m.selectedExtension())) : "",
        QString::number(m.coveredCount()), QString::number(m.requiredCount()), QString::number(m.myPartyCovered()),
        QString::number(m.otherPartyCovered()), QString::number(m.otherPartyRequired()), m.groupGranted() ? "G" : "",
        m.showsSubscribe() ? "s" : "" };
    return parts.join('|');
}

// Runs once from the constructor and then on each stateChanged. m_shape starts empty while a
// fingerprint contains at least its bars, so the first call does build.
void ExtensionModalViews::refresh()
{
    const QString now = shape();
    if (now != m_shape) {
        // Stored before rebuild(), so that a refresh() reached from inside it finds the same shape
        // and does not build again.
        m_shape = now;
        rebuild();
    }
    // Stays after the rebuild, because buildHeader() creates the ring without a state and this
    // gives it the first one. The success view has no header, so the pointer is null there.
    if (m_countdown) {
        const ExtensionStyle& style = ExtensionStyle::current();
        m_countdown->setState(m_modal->countdownFraction(), m_modal->formattedTimeRemaining(),
            m_modal->isUrgent() ? style.urgent : style.accent);
    }
}

void ExtensionModalViews::rebuild()
{
    // takeAt() hands the item over to the caller, so it is deleted here. Deleting an item does not
    // delete its widget, and spacing items have none.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A tile may be the sender of the click that brought this change.
            w->hide();
            // The widget remains a child until the event loop gets to it. Being hidden takes it
            // off the screen meanwhile, and out of texts() while the views are visible.
            w->deleteLater();
        }
        delete item;
    }
    // Cleared by hand because the deletion is deferred: the guarded pointers would still lead to
    // the old widgets until then, and the plain pointers in m_tiles would dangle afterwards. An
    // accessor for a widget the new view lacks thus returns null.
    m_tiles.clear();
    m_countdown = nullptr;
    m_coverSwitch = nullptr;
    m_subscribe = nullptr;
    m_back = nullptr;
    m_groupProgress = nullptr;
    m_confirm = nullptr;
    m_endCall = nullptr;
    m_successDisc = nullptr;
    auto* handle = new ExtensionHandle(this);
    m_layout->addWidget(handle, 0, Qt::AlignHCenter);
    switch (m_modal->view()) {
    case ExtensionModal::View::options:
        buildOptions();
        break;
    case ExtensionModal::View::confirmation:
        buildConfirmation();
        break;
    case ExtensionModal::View::needMoreCoins:
        buildNeedMoreCoins();
        break;
    case ExtensionModal::View::success:
        buildSuccess();
        break;
    }
    updateGeometry();
    if (QWidget* sheet = parentWidget()) {
        sheet->updateGeometry();
        if (QWidget* host = sheet->parentWidget()) {
            // The sheet's height follows its view.
            QResizeEvent resize(host->size(), host->size());
            // Old and new size are equal, and resizing to the same size would send no event, so
            // one is delivered directly. It is handled at once, before control returns to the
            // event loop.
            QCoreApplication::sendEvent(host, &resize);
        }
    }
}

// Appends to the bottom of the layout, so the order of calls in a builder is the order on screen.
StyledText* ExtensionModalViews::addText(const QString& text, bool title, bool centred)
{
    const ExtensionStyle& style = ExtensionStyle::current();
    auto* label = new StyledText(text, title ? style.title : style.subtitle, this);
    label->setWordWrap(true);
    label->setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    m_layout->addWidget(label);
    return label;
}

// Makes the top row. With a back pill the smaller ring sits on the right; without one the larger
// ring sits on the left and a tier badge may take the right. The ring has no time to show until
// refresh() sets it.
void ExtensionModalViews::buildHeader(bool withBack)
{
    const ExtensionStyle& style = ExtensionStyle::current();
    m_countdown = new ExtensionCountdown(withBack ? style.smallRingSize : style.ringSize, this);
    if (withBack) {
        m_back = new ExtensionPill(
            QStringLiteral("Back"),
            { .fill = style.tileFill, .foreground = style.foreground, .icon = MaterialIcon::arrow_back },
            [this] { m_modal->back(); }, this);
        m_layout->addWidget(extensionRow({ m_back }, { m_countdown }, this));
        return;
    }
    QList<QWidget*> right;
    // With no tier the list stays empty, and the row's stretch still keeps the ring at the left.
    if (m_modal->options().userTier != SubscriptionTier::none) {
        right << new ExtensionPill(SubscriptionBenefits::forTier(m_modal->options().userTier).displayName(),
            { .fill = style.badgeFill, .foreground = style.coin, .icon = MaterialIcon::star_rounded }, {}, this);
    }
    m_layout->addWidget(extensionRow({ m_countdown }, right, this));
}

// Lays out, from the top: header, title, the match's wish if there is one, the option tiles, group
// progress, the balance with the cover switch, and the links at the bottom.
void ExtensionModalViews::buildOptions()
{
    const ExtensionStyle& style = ExtensionStyle::current();
    ExtensionModal& modal = *m_modal;
    buildHeader(false);
    addText(modal.title(), true, false);
    addText(QStringLiteral("Choose how long to extend your session"), false, false);
    if (modal.partnerCommitted()) {
        m_layout->addWidget(new ExtensionPill(QStringLiteral("Your match wants to keep talking!"),
            { .fill = style.accentTint, .foreground = style.accent, .icon = MaterialIcon::favorite }, {}, this));
    }
    for (ArcadeExtension extension : modal.offeredExtensions()) {
        // In a one-to-one session the unlimited tile gets the badge and the others an empty text;
        // in group mode no tile gets it.
        const bool bestValue = extension == ArcadeExtension::unlimited && !modal.isGroupMode();
        // The click handler copies the extension, since the loop variable is gone by the time a
        // tile is clicked.
        auto* tile = new ExtensionOptionTile(
            extension, ExtensionModal::label(extension), bestValue ? QStringLiteral("Best Value") : QString(),
            [this, extension] { m_modal->selectExtension(extension); }, this);
        // Set once per build. A balance that formats differently changes shape(), so new tiles
        // then get a fresh answer on what is affordable.
        tile->setPrice(modal.isFree(extension), ExtensionModal::formatCoinCost(modal.coinCost(extension)),
            modal.canAfford(extension));
        m_tiles << tile;
        m_layout->addWidget(tile);
    }
    if (modal.isGroupMode() && modal.showGroupProgress()) {
        m_groupProgress = new ExtensionGroupProgress(this);
        // Team mode is passed on only for a team session that is not a Bible study: with both
        // options set the flag is false, though the counts of both parties are still handed over.
        m_groupProgress->setState({ .committed = modal.committed(),
            .granted = modal.groupGranted(),
            .teamMode = modal.options().isTeamMode && !modal.options().isBibleStudy,
            .covered = modal.coveredCount(),
            .required = modal.requiredCount(),
            .myCovered = modal.myPartyCovered(),
            .myRequired = modal.myPartyRequired(),
            .otherCovered = modal.otherPartyCovered(),
            .otherRequired = modal.otherPartyRequired() });
        // Taken after setState(), so the hint is asked of a widget that already has its numbers.
        // As a minimum it also keeps the layout from squeezing the widget.
        m_groupProgress->setMinimumHeight(m_groupProgress->sizeHint().height());
        m_layout->addWidget(m_groupProgress);
    }

    auto* coin = new MaterialIconView(MaterialIcon::monetization_on, 20, style.coin, this);
    QWidget* balance = nullptr;
    // The spinner needs no update of its own: when loading ends, the "l" in shape() gives way to
    // the amount and the row is built again.
    if (modal.balanceLoading())
        balance = new CircularProgressIndicator(style.coin, 2, 16, this);
    else
        balance = new StyledText(ExtensionModal::formatCoinCost(modal.coins()), style.tileLabel, this);
    auto* coinsWord = new StyledText(QStringLiteral("coins"), style.small, this);
    // The pill does not flip itself. A click only tells the modal, and the look follows
    // coverOthers(), which is part of shape(), at the next rebuild.
    m_coverSwitch = new ExtensionPill(
        modal.coverSwitchText(),
        modal.coverOthers() ? ExtensionPill::Look { .fill = style.accent, .foreground = style.white }
                            : ExtensionPill::Look { .border = style.switchBorder, .foreground = style.foreground },
        [this] { m_modal->toggleCover(); }, this);
    m_layout->addWidget(extensionRow({ coin, balance, coinsWord }, { m_coverSwitch }, this));

    // Both the feature flag and the modal must agree; otherwise m_subscribe stays null.
    if (FeatureFlags::isMonetizationFullUiEnabled() && modal.showsSubscribe()) {
        m_subscribe = new ExtensionPill(
            QStringLiteral("Subscribe & Save"),
            { .fill = style.accentTint, .foreground = style.accent, .icon = MaterialIcon::star_rounded },
            [this] { m_modal->subscribe(); }, this);
        m_layout->addWidget(m_subscribe, 0, Qt::AlignHCenter);
    }
    auto* end = new ExtensionPill(
        QStringLiteral("End + Next Match"), { .foreground = style.endCall, .icon = MaterialIcon::call_end },
        [this] { m_modal->endCall(); }, this);
    m_endCall = end;
    m_layout->addWidget(end, 0, Qt::AlignHCenter);
}

// The modal must have a selection by the time it reports this view, because the optional is read
// directly.
void ExtensionModalViews::buildConfirmation()
{
    const ExtensionStyle& style = ExtensionStyle::current();
    ExtensionModal& modal = *m_modal;
    const ArcadeExtension selected = *modal.selectedExtension();
    buildHeader(true);
    m_layout->addWidget(new ExtensionIconDisc(ExtensionOptionTile::iconFor(selected), style.accent, style.iconFill,
                            style.iconCircle, this),
        0, Qt::AlignHCenter);
    addText(QStringLiteral("Extend ") + ExtensionModal::label(selected) + QStringLiteral("?"), true, true);
    // A free extension shows a pill in place of the price, so no cost is asked for.
    if (modal.isFree(selected)) {
        m_layout->addWidget(
            new ExtensionPill(QStringLiteral("FREE"),
                { .fill = style.freeTint, .foreground = style.free, .icon = MaterialIcon::all_inclusive }, {}, this),
            0, Qt::AlignHCenter);
    } else {
        // The same value feeds both the amount and the word after it, so the two agree.
        const double cost = modal.coinCost(selected);
        auto* price = new QWidget(this);
        auto* row = new QHBoxLayout(price);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(new StyledText(QStringLiteral("for "), style.subtitle, price));
        row->addWidget(new MaterialIconView(MaterialIcon::monetization_on, 18, style.coin, price));
        row->addWidget(new StyledText(
            ExtensionModal::formatCoinCost(cost) + ' ' + ExtensionModal::coinWord(cost), style.price, price));
        m_layout->addWidget(price, 0, Qt::AlignHCenter);
    }
    if (modal.coverOthers()) {
        m_layout->addWidget(
            new ExtensionPill(modal.coveringText(), { .fill = style.accentTint, .foreground = style.accent }, {}, this),
            0, Qt::AlignHCenter);
    }
    // The disabled colours equal the normal ones, so the button keeps its look while a payment
    // runs and only the loader shows the difference.
    FilledButton::Style button { .fill = style.accent,
        .disabledFill = style.accent,
        .foreground = style.white,
        .disabledForeground = style.white,
        .height = double(style.buttonHeight),
        .radius = double(style.buttonRadius),
        .loaderColor = style.white,
        .label = style.button,
        .fullWidth = true };
    m_confirm = new FilledButton(
        QStringLiteral("Confirm"), [this] { m_modal->confirm(); }, button, this);
    // Loading shows the spinner and the flag blocks a second press. Neither is reset here later:
    // the "$" in shape() comes and goes with paying(), and each change builds a new button.
    m_confirm->setLoading(modal.paying());
    m_confirm->setDisabledFlag(modal.paying());
    m_layout->addWidget(m_confirm);
}

void ExtensionModalViews::buildNeedMoreCoins()
{
    const ExtensionStyle& style = ExtensionStyle::current();
    buildHeader(true);
    m_layout->addWidget(
        new ExtensionIconDisc(MaterialIcon::monetization_on, style.coin, style.badgeFill, style.iconCircle, this), 0,
        Qt::AlignHCenter);
    addText(QStringLiteral("Need More Coins"), true, true);
    addText(m_modal->shortfallText(), false, true);
    // Appends one card per call. It captures by reference, which holds because it is used only
    // inside this function; the widgets it makes keep none of those references.
    const auto card = [&](MaterialIcon icon, const QString& line, const QString& detail) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("extensionInfoCard"));
        // Makes the widget paint the background its style sheet gives it. The selector by object
        // name keeps the fill off the labels and the icon inside.
        box->setAttribute(Qt::WA_StyledBackground);
        // The HexArgb form writes the alpha too, so a translucent card colour stays translucent.
        box->setStyleSheet(QStringLiteral("#extensionInfoCard { background: %1; border-radius: 14px; }")
                               .arg(style.cardFill.name(QColor::HexArgb)));
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->setSpacing(10);
        layout->addWidget(new MaterialIconView(icon, 20, style.coin, box), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* first = new StyledText(line, style.tileLabel, box);
        first->setWordWrap(true);
        texts->addWidget(first);
        if (!detail.isEmpty()) {
            auto* second = new StyledText(detail, style.small, box);
            second->setWordWrap(true);
            texts->addWidget(second);
        }
        layout->addLayout(texts, 1);
        // The card is measured before it is first shown: its lines count while still hidden.
        for (QWidget* part : box->findChildren<QWidget*>()) {
            QSizePolicy policy = part->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            part->setSizePolicy(policy);
        }
        // StyledText gives no height for a width: the card reserves its wrapped lines itself.
        const int textWidth = std::max(width(), 360) - 2 * style.sidePadding - 58;
        // The 58 taken off the text width is the card's margins of 14 + 14, the icon's 20 and the
        // gap of 10. With a side padding of 20, a width of 360 or less leaves 360 - 40 - 58 = 262
        // for text. The rectangle's height of 1000 is just room to wrap in; the result is the
        // height used, rounded up to whole pixels.
        const auto lines = [&](const TextStyle& textStyle, const QString& text) {
            return text.isEmpty()
                ? 0
                : int(std::ceil(QFontMetricsF(textStyle.font())
                                    .boundingRect(QRectF(0, 0, textWidth, 1000), Qt::TextWordWrap, text)
                                    .height()));
        };
        box->setMinimumHeight(
            24 + lines(style.tileLabel, line) + lines(style.small, detail) + (detail.isEmpty() ? 0 : 2));
        m_layout->addWidget(box);
    };
    if (FeatureFlags::isMonetizationDepletionCtaEnabled()) {
        card(MaterialIcon::local_offer, QStringLiteral("Get 4 coins for just $0.99"), {});
        card(MaterialIcon::shopping_cart, QStringLiteral("Purchase coins from the main screen before your next call."),
            {});
    } else {
        card(MaterialIcon::schedule, QStringLiteral("Your free coins reset daily"),
            QStringLiteral("Come back tomorrow for more conversations!"));
    }
}

// Has no header, so m_countdown stays null and later ticks of the time change nothing here.
void ExtensionModalViews::buildSuccess()
{
    const ExtensionStyle& style = ExtensionStyle::current();
    auto* disc = new ExtensionIconDisc(MaterialIcon::check, style.white, style.free, style.iconCircle + 16, this);
    // A new disc starts at full scale, so without this it could be painted whole before the first
    // tick.
    disc->setScale(0.0);
    m_successDisc = disc;
    m_layout->addSpacing(12);
    m_layout->addWidget(disc, 0, Qt::AlignHCenter);
    addText(QStringLiteral("You're all set!"), true, true);
    const std::optional<ArcadeExtension> selected = m_modal->selectedExtension();
    // Stands for the fifteen minutes and also for no selection: an empty optional compares unequal
    // to both values below, so it needs no check of its own.
    QString line = QStringLiteral("Adding 15 more minutes...");
    if (selected == ArcadeExtension::unlimited)
        line = QStringLiteral("Enjoy unlimited time together!");
    else if (selected == ArcadeExtension::thirtyMinutes)
        line = QStringLiteral("Adding 30 more minutes...");
    addText(line, false, true);
    m_layout->addSpacing(12);
    // The ticks find the disc through m_successDisc, so that must be set before the start. Should
    // the shape change while this view shows, the new disc grows again.
    m_pop->forward(0.0);
}

// Hidden children are skipped only while this widget is itself visible. Before it is shown no
// child counts as left out, so the texts can be read from a sheet that is not on screen.
QStringList ExtensionModalViews::texts() const
{
    QStringList out;
    for (QWidget* child : findChildren<QWidget*>()) {
        if (!child->isVisibleTo(this) && isVisible())
            continue;
        if (auto* text = qobject_cast<StyledText*>(child))
            out << text->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
            out << button->text();
    }
    return out;
}

// Without a disc the answer is 0, the same as at the start of its growth.
double ExtensionModalViews::successScale() const
{
    const auto* disc = dynamic_cast<const ExtensionIconDisc*>(m_successDisc.data());
    return disc ? disc->scale() : 0.0;
}

// Prefers a width of 480 and measures the height for just that width.
QSize ExtensionModalViews::sizeHint() const
{
    return QSize(480, heightForWidth(480));
}

int ExtensionModalViews::heightForWidth(int width) const
{
    // Added up item by item: the layout's own answer lags behind a view that was just rebuilt.
    const QMargins margins = m_layout->contentsMargins();
    // With side margins of 20, a width of 480 leaves 440 for the items.
    const int inner = width - margins.left() - margins.right();
    int height = margins.top() + margins.bottom();
    int items = 0;
    for (int i = 0; i < m_layout->count(); ++i) {
        QLayoutItem* item = m_layout->itemAt(i);
        QWidget* w = item->widget();
        // Only a widget hidden on purpose is left out; the others may just not be shown yet.
        if (w && w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            continue;
        // The larger value wins, so the info cards get the height they reserved for wrapped lines:
        // a minimum of 65 beats a hint of 46.
        if (w)
            height += std::max(
                w->minimumHeight(), w->hasHeightForWidth() ? w->heightForWidth(inner) : w->sizeHint().height());
        else
            height += item->sizeHint().height();
        // Counts only the items added above, so a widget left out brings no gap either.
        ++items;
    }
    // Gaps lie between items: three items with a spacing of 12 add 24. The max() keeps an empty
    // layout from subtracting one spacing.
    return height + std::max(0, items - 1) * m_layout->spacing();
}
