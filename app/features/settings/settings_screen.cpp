/*
 * Shows the app's settings as cards of rows and opens a page, or the Play Store's subscription
 * management, for the row that is tapped. buildCards turns a list of row specs into widgets and
 * runs again when the language or the developer flag changes, so nothing lasting may be kept in a
 * row or card. A click goes to trackAndNavigate or openSubscriptionManagement, and both record an
 * analytics event before they act. The list also slides and fades in once, after the first show;
 * for that placeList sets its geometry by hand, from the controller's value and the holder's size.
 */
#include "app/features/settings/settings_screen.h"

#include "app/config/build_environment.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/components/c_snack_bar.h"
#include "app/core/design/radial_glow.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/navigation/navigator.h"
#include "app/features/account/modern_language_picker_screen.h"
#include "app/features/chat/response_pace_settings_screen.h"
#include "app/features/coins/credits_wallet_screen.h"
#include "app/features/notifications/notification_settings_screen.h"
#include "app/features/settings/developer_options_screen.h"
#include "app/features/settings/personal_data_screen.h"
#include "app/features/settings/settings_style.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/url_launcher.h"
#include "app/utils/exception_text.h"
#include "app/widgets/centered_title_bar.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QAbstractButton>
#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The settings list's snack bars stay 4 s.
constexpr qint64 kSnackBarMs = 4000;
// The Play Store's subscription management, whatever the platform.
constexpr auto kPlaySubscriptionsUrl = "https://play.google.com/store/account/subscriptions";

// Falls back to the English table when none is found for the widget, so callers can use the result
// without a null check.
const AppLocalizations& settingsLocalizations(const QWidget* context)
{
    const AppLocalizations* table = AppLocalizations::of(context);
    return table ? *table : lookupAppLocalizations(QStringLiteral("en"));
}

// One row of a card: icon, title over subtitle, chevron; a thin line above every row but a
// card's first.
class SettingsListItem final : public QAbstractButton {
public:
    SettingsListItem(MaterialIcon icon, const QString& title, const QString& subtitle, bool showDivider,
        const SettingsStyle& style, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_showDivider(showDivider)
        , m_divider(style.divider)
        , m_pressed(style.rowPressed)
    {
        // paintEvent does not draw this text; the title label below shows it. Setting it keeps the
        // title readable through the button's text().
        setText(title);
        setCursor(Qt::PointingHandCursor);
        // A button's own policy would hold the row to its unwrapped width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Lets the row grow with its wrapped subtitle: the narrower the list, the more lines and
        // the taller the row.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 14, 0, 14);
        row->setSpacing(14);
        row->addWidget(new MaterialIconView(icon, 22, style.rowIcon, this), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* titleText = new StyledText(title, style.rowTitle, this);
        titleText->setObjectName(QStringLiteral("title"));
        auto* subtitleText = new StyledText(subtitle, style.rowSubtitle, this);
        subtitleText->setObjectName(QStringLiteral("subtitle"));
        subtitleText->setWordWrap(true);
        texts->addWidget(titleText);
        texts->addWidget(subtitleText);
        row->addLayout(texts, 1);
        row->addWidget(new MaterialIconView(MaterialIcon::chevron_right, 22, style.chevron, this), 0, Qt::AlignVCenter);
    }
    bool showsDivider() const { return m_showDivider; }

protected:
    // The pressed fill comes first so that the divider stays visible on top of it. The divider is
    // painted inside the row's own 14 px top margin and so takes no space in the layout.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (isDown())
            painter.fillRect(rect(), m_pressed);
        if (m_showDivider)
            painter.fillRect(QRectF(0, 0, width(), 1), m_divider);
    }

private:
    bool m_showDivider;
    // Copied out of the style, which is a local of buildCards and gone by the time the row paints.
    // A row keeps these colours until buildCards replaces it.
    QColor m_divider;
    QColor m_pressed;
};

// A card's header: a small tile tinted with the card's accent holding its icon, and the title.
class SettingsCardHeader final : public QWidget {
public:
    SettingsCardHeader(MaterialIcon icon, const QString& title, const QColor& accent, const SettingsStyle& style,
        QWidget* parent = nullptr)
        : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 6);
        row->setSpacing(12);
        auto* tile = new QWidget(this);
        tile->setFixedSize(style.tileSize, style.tileSize);
        // A copy takes the transparency, so the icon added below still gets the accent at full
        // strength.
        QColor tint = accent;
        tint.setAlphaF(style.tileTint);
        tile->setStyleSheet(
            QStringLiteral("background: %1; border-radius: %2px;").arg(cssColor(tint)).arg(style.tileRadius));
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new MaterialIconView(icon, 18, accent, tile), 0, Qt::AlignCenter);
        row->addWidget(tile);
        auto* text = new StyledText(title, style.cardTitle, this);
        text->setObjectName(QStringLiteral("cardTitle"));
        row->addWidget(text, 1);
    }
};

// A card of rows in the theme's card colour with a thin rim. Laid out by its own layout, so its
// rows wrap their subtitles to the list's width.
class SettingsCard final : public QWidget {
public:
    // Takes rows over from the caller: adding it to the layout makes it a child of the card, which
    // then deletes it.
    SettingsCard(QWidget* rows, const SettingsStyle& style, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_fill(style.cardFill)
        , m_rim(style.cardRim)
        , m_radius(style.cardRadius)
    {
        auto* layout = new QVBoxLayout(this);
        // The bottom margin is only 4 because the last row brings 14 of its own, which leaves 18
        // between its texts and the card's edge.
        layout->setContentsMargins(style.cardPadding, style.cardPadding, style.cardPadding, 4);
        layout->addWidget(rows);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_rim, 1));
        painter.setBrush(m_fill);
        // A pen 1 px wide is centred on its path, so the path is moved in by half a pixel. On a
        // card 100 px wide it runs from 0.5 to 99.5 and the rim covers 0 to 100; without the shift
        // its outer half would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    QColor m_fill;
    QColor m_rim;
    double m_radius;
};

struct SettingsRowSpec {
    MaterialIcon icon;
    QString title;
    QString subtitle;
    // Serves twice: as the row's object name and as the setting_item value of the analytics event.
    // Renaming it changes both.
    QString settingItem;
    QString destination;
    // Builds the page; none for the subscription page, which opens in the browser.
    std::function<QWidget*()> page;
};

// Returns a factory rather than a page, so building the list constructs none of the pages. Each
// call makes a new one without a parent, for the navigator to receive.
template <class Page> std::function<QWidget*()> settingsPage()
{
    return [] { return new Page; };
}

} // namespace

// The order matters: placeList and entryOffset read the controller, the holder and the list, and
// buildCards fills the list, so all of these exist before the event filter is installed and the
// cards are built.
SettingsScreen::SettingsScreen(QWidget* parent)
    : QWidget(parent)
    , m_entryController(new AnimationController(SettingsStyle::current().entryMs, this))
{
    setObjectName(QStringLiteral("SettingsScreen"));
    const SettingsStyle s = SettingsStyle::current();
    m_header = new CenteredTitleBar(QStringLiteral("Settings"), s.title, s.headerIcon, this);
    m_listHolder = new QWidget(this);
    // Child of the holder but in no layout, since a layout would reset the position that placeList
    // gives it during the slide.
    m_list = new QScrollArea(m_listHolder);
    m_list->setObjectName(QStringLiteral("settingsList"));
    auto* fade = new QGraphicsOpacityEffect(m_list);
    // Starts invisible; until the controller reports its first value the list takes up its place
    // but shows nothing.
    fade->setOpacity(0);
    m_list->setGraphicsEffect(fade);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_listHolder, 1);
    m_listHolder->installEventFilter(this);
    buildCards();

    // Opacity and position follow the same curve and value, so the list reaches full opacity just
    // as it reaches its resting place.
    connect(m_entryController, &AnimationController::valueChanged, this, [this, fade](double value) {
        fade->setOpacity(Curves::easeOut.transform(value));
        placeList();
    });
    // The build check answers after the first frame.
    QMetaObject::invokeMethod(this, &SettingsScreen::checkDeveloperMode, Qt::QueuedConnection);
}

SettingsScreen::~SettingsScreen() = default;

// Distance in pixels that the list still has to travel, as a share of the holder's height. With a
// slide of 0.1, a height of 600 and an eased value of 0.75, the remaining 0.25 gives 15 px; at an
// eased value of 1 it is 0.
int SettingsScreen::entryOffset() const
{
    const double remaining = 1.0 - Curves::easeOut.transform(m_entryController->value());
    return qRound(remaining * SettingsStyle::current().entrySlide * m_listHolder->height());
}

void SettingsScreen::checkDeveloperMode()
{
    const bool show = BuildEnvironment::isTestFlight();
    // Rebuilding replaces every row, so it is skipped when the cards already match the answer.
    if (show == m_showDeveloperSection)
        return;
    m_showDeveloperSection = show;
    buildCards();
}

// Builds all cards anew from the current style, language and developer flag, then swaps them into
// the scroll area. Needs m_list to exist; otherwise it can be called at any time.
void SettingsScreen::buildCards()
{
    const SettingsStyle s = SettingsStyle::current();
    const AppLocalizations& texts = settingsLocalizations(this);
    struct Card {
        MaterialIcon icon;
        QString title;
        QColor accent;
        QList<SettingsRowSpec> rows;
    };
    // Cards and rows appear in the order given here. Titles taken from texts follow the app's
    // language, while the literal ones stay English. The empty braces at the end of the
    // subscription row leave its page unset, which is what sends its click to the browser.
    QList<Card> cards {
        { MaterialIcon::auto_awesome, QStringLiteral("AI & Experience"), s.aiAccent,
            { { MaterialIcon::schedule, QStringLiteral("Response Pace"),
                QStringLiteral("Choose how detailed replies should be"), QStringLiteral("response_pace"),
                QStringLiteral("ResponsePaceSettingsScreen"), settingsPage<ResponsePaceSettingsScreen>() } } },
        { MaterialIcon::person_outline, QStringLiteral("Account"), s.accountAccent,
            { { MaterialIcon::account_balance_wallet, QStringLiteral("Credits Wallet"),
                  QStringLiteral("See your invite credits and rewards"), QStringLiteral("credits_wallet"),
                  QStringLiteral("CreditsWalletScreen"), settingsPage<CreditsWalletScreen>() },
                { MaterialIcon::workspace_premium, texts.manage_subscription(), QStringLiteral("Manage in Play Store"),
                    QStringLiteral("manage_subscription"), QStringLiteral("PlatformSubscriptionManagement"), {} },
                { MaterialIcon::privacy_tip_outlined, texts.personal_data(), texts.personal_data_message(),
                    QStringLiteral("personal_data"), QStringLiteral("PersonalDataScreen"),
                    settingsPage<PersonalDataScreen>() } } },
        { MaterialIcon::settings, QStringLiteral("Preferences"), s.preferencesAccent,
            { { MaterialIcon::language, texts.language(), texts.choose_language_message(),
                  QStringLiteral("language_preferences"), QStringLiteral("ModernLanguagePickerScreen"),
                  settingsPage<ModernLanguagePickerScreen>() },
                { MaterialIcon::notifications, texts.notifications(), texts.notifications_message(),
                    QStringLiteral("notifications"), QStringLiteral("NotificationSettingsScreen"),
                    settingsPage<NotificationSettingsScreen>() } } },
    };
    if (m_showDeveloperSection) {
        cards.append({ MaterialIcon::settings, QStringLiteral("Developer"), s.developerAccent,
            { { MaterialIcon::settings, QStringLiteral("Developer Options"),
                QStringLiteral("Advanced settings for development and testing"), QStringLiteral("developer_options"),
                QStringLiteral("DeveloperOptionsScreen"), settingsPage<DeveloperOptionsScreen>() } } });
    }

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(s.pagePadding, 8, s.pagePadding, s.pagePadding);
    column->setSpacing(s.cardGap);
    QPointer<SettingsScreen> self(this);
    for (const Card& card : cards) {
        auto* rows = new QWidget;
        auto* rowLayout = new QVBoxLayout(rows);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        rowLayout->addWidget(new SettingsCardHeader(card.icon, card.title, card.accent, s));
        bool first = true;
        for (const SettingsRowSpec& spec : card.rows) {
            // The divider is left out for the first row only: the three Account rows get false,
            // true, true.
            auto* row = new SettingsListItem(spec.icon, spec.title, spec.subtitle, !first, s);
            row->setObjectName(spec.settingItem);
            first = false;
            // The spec is captured by value because the card list ends with this function, long
            // before a click.
            connect(row, &QAbstractButton::clicked, this, [self, spec] {
                if (!self)
                    return;
                if (spec.page)
                    self->trackAndNavigate(spec.settingItem, spec.destination, spec.page);
                else
                    self->openSubscriptionManagement();
            });
            rowLayout->addWidget(row);
        }
        auto* box = new SettingsCard(rows, s);
        box->setObjectName(card.title);
        column->addWidget(box);
    }
    column->addStretch(1);
    // Read before the content is replaced, so that a rebuild caused by a language change leaves
    // the user at the same place. On the first build it is 0, and setValue limits it to the range
    // the bar has then.
    const int scroll = m_list->verticalScrollBar() ? m_list->verticalScrollBar()->value() : 0;
    setClearScrollContent(m_list, content);
    m_list->verticalScrollBar()->setValue(scroll);
    m_cards = content;
}

void SettingsScreen::trackAndNavigate(
    const QString& settingItem, const QString& destination, std::function<QWidget*()> page)
{
    mixpanelAnalytics().track(QStringLiteral("settings_navigation"),
        QVariantMap { { QStringLiteral("setting_item"), settingItem },
            { QStringLiteral("destination_screen"), destination },
            { QStringLiteral("source"), QStringLiteral("settings_screen") } });
    // The page is constructed only once a navigator is found; otherwise a widget without an owner
    // would be left behind. The event above is recorded either way.
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(page());
}

QCoro::Task<> SettingsScreen::openSubscriptionManagement()
{
    // The event is written out here and not taken from the row's spec, so a changed id or
    // destination has to be edited in both places.
    mixpanelAnalytics().track(QStringLiteral("settings_navigation"),
        QVariantMap { { QStringLiteral("setting_item"), QStringLiteral("manage_subscription") },
            { QStringLiteral("destination_screen"), QStringLiteral("PlatformSubscriptionManagement") },
            { QStringLiteral("source"), QStringLiteral("settings_screen") } });
    // The screen can be destroyed while canLaunch is awaited. Launching needs nothing of the
    // screen and goes ahead regardless; only the snack bar depends on it and is dropped when the
    // screen is gone.
    QPointer<SettingsScreen> self(this);
    // Covers the plugin lookup and both awaits. An address that cannot be opened is reported to
    // the user, whereas an exception only reaches the log.
    try {
        UrlLauncher& launcher = PluginRegistry::instance().require<UrlLauncher>(QStringLiteral("canLaunch"));
        const QUrl page(QString::fromLatin1(kPlaySubscriptionsUrl));
        const bool openable = co_await launcher.canLaunch(page);
        if (openable) {
            co_await launcher.launch(page);
        } else if (self) {
            CSnackBar::errorLasting(self, QStringLiteral("Unable to open subscription management"), kSnackBarMs);
        }
    } catch (...) {
        qDebug().noquote() << "Error opening subscription management: " + exceptionText(std::current_exception());
    }
}

// Moves the list down by the entry offset but keeps it at the holder's full size, so its lower end
// is clipped during the slide and the content is not laid out again at each step. Runs on every
// controller value, holder resize and show.
void SettingsScreen::placeList()
{
    m_list->setGeometry(0, entryOffset(), m_listHolder->width(), m_listHolder->height());
}

void SettingsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Rows titled by the localisation table follow the app's language.
    if (event->type() == QEvent::LocaleChange)
        buildCards();
}

void SettingsScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), TalvioTheme::scaffoldBg());
    RadialGlow::paint(painter, size());
    // Darkens the glow at night, so the cards read over it.
    painter.fillRect(rect(), TalvioTheme::readabilityScrim());
}

bool SettingsScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The holder gets its size from the column layout, and the list, being in no layout, would
    // keep its old size without this. The event is passed on, so the holder still handles it.
    if (watched == m_listHolder && event->type() == QEvent::Resize)
        placeList();
    return QWidget::eventFilter(watched, event);
}

void SettingsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Puts the list at its starting offset before anything is painted, as the controller has not
    // reported a value yet.
    placeList();
    // A widget gets a show event each time it becomes visible again, for instance after being
    // hidden; the flag keeps the entry from being played twice.
    if (m_entryStarted)
        return;
    m_entryStarted = true;
    // The entry starts after the first frame.
    QPointer<AnimationController> entry(m_entryController);
    QMetaObject::invokeMethod(
        this,
        [entry] {
            if (entry)
                entry->forward();
        },
        Qt::QueuedConnection);
}
