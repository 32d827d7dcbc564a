/*
 * Builds the side menu panel and keeps it in step with the controller's state. Each changed()
 * signal leads to onStateChanged, which swaps the busy ring and the entries and rebuilds the rows
 * only when showsUpgrade answers differently from what is listed. The upgrade entry closes the
 * loop: after the paywall it starts a new load, whose stats may take that entry away. The
 * constructor has to finish the widgets and connect the signal before it starts the first load.
 */
#include "app/features/navigation/side_navigation_screen.h"

#include "app/config/feature_flags.h"
#include "app/core/design/components/header_icon_button.h"
#include "app/core/design/drawer_scaffold.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/typography.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/features/coins/paywall_presenter.h"
#include "app/features/navigation/state/navigation_controller.h"
#include "app/features/navigation/state/navigation_state.h"
#include "app/features/navigation/widgets/navigation_menu_list.h"
#include "app/features/navigation/widgets/side_menu_style.h"
#include "app/l10n/app_localizations.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"

#include <QGridLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const AppLocalizations& localizationsFor(const QWidget* context)
{
    const AppLocalizations* table = AppLocalizations::of(context);
    return table ? *table : lookupAppLocalizations(QStringLiteral("en"));
}

} // namespace

SideNavigationScreen::SideNavigationScreen(QWidget* parent)
    : QWidget(parent)
    , m_controller(new NavigationController(this))
{
    setObjectName(QStringLiteral("sideNavigationScreen"));

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("sideNavigationHeader"));
    auto* back = new HeaderIconButton(
        MaterialIcon::arrow_back_ios_new, [this] { closePanel(); }, header);
    back->setObjectName(QStringLiteral("backButton"));
    auto* title = new StyledText(QStringLiteral("Menu"), AppTypography::pageTitle(), header);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(false);
    title->setAlignment(Qt::AlignCenter);
    auto* headerLayout = new QGridLayout(header);
    headerLayout->setContentsMargins(8, 12, 8, 8);
    // Title and button share one grid cell, so the title is centred on the full header width and
    // not on what the button leaves over.
    headerLayout->addWidget(title, 0, 0, Qt::AlignCenter);
    headerLayout->addWidget(back, 0, 0, Qt::AlignLeading | Qt::AlignVCenter);

    const SideMenuStyle& style = SideMenuStyle::standard();
    m_loading = new CircularProgressIndicator(style.foreground, style.loaderStroke, style.loaderSize, this);
    m_loading->setObjectName(QStringLiteral("loadingIndicator"));

    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    m_menuList = new NavigationMenuList;
    m_entries = new QScrollArea(this);
    m_entries->setObjectName(QStringLiteral("entries"));
    m_entries->setFrameShape(QFrame::NoFrame);
    m_entries->setWidgetResizable(true);
    m_entries->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_entries->setWidget(m_menuList);
    // The panel's magenta shows through the list.
    m_entries->setAutoFillBackground(false);
    m_entries->viewport()->setAutoFillBackground(false);
    // setWidget switches the list's own background fill on, so this line must stay after it or the
    // list would cover the magenta.
    m_menuList->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_loading, 1, Qt::AlignCenter);
    // A hidden widget takes no room in the layout, so whichever of ring and entries is visible
    // gets the space under the header.
    layout->addWidget(m_entries, 1);

    connect(&m_controller->state(), &NavigationState::changed, this, &SideNavigationScreen::onStateChanged);
    onStateChanged();
    // The load signals before its first wait, so the widgets and the connection must be ready by
    // now.
    m_controller->initialize();
}

SideNavigationScreen::~SideNavigationScreen() = default;

bool SideNavigationScreen::isShowingLoading() const
{
    return m_controller->state().isLoading();
}

void SideNavigationScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), SideMenuStyle::standard().panel);
}

void SideNavigationScreen::changeEvent(QEvent* event)
{
    // m_listedUpgrade is empty until the constructor's first build, so an earlier locale change
    // does not reach for a list that may not exist yet.
    QWidget::changeEvent(event);
    // The terms entry's title is in the app's language.
    if (event->type() == QEvent::LocaleChange && m_listedUpgrade)
        rebuildEntries();
}

void SideNavigationScreen::onStateChanged()
{
    const bool loading = m_controller->state().isLoading();
    m_loading->setVisible(loading);
    m_entries->setVisible(!loading);
    // An empty m_listedUpgrade equals neither true nor false, so the first call builds the list in
    // either case. Later signals leave the rows alone unless the answer flips.
    if (m_listedUpgrade != showsUpgrade())
        rebuildEntries();
}

bool SideNavigationScreen::showsUpgrade() const
{
    const std::optional<UserStats>& stats = m_controller->state().userStats();
    return FeatureFlags::isMonetizationFullUiEnabled() && !(stats && stats->isPremium);
}

void SideNavigationScreen::rebuildEntries()
{
    m_listedUpgrade = showsUpgrade();
    QList<NavigationMenuItem> items;
    if (*m_listedUpgrade) {
        items.append(
            { QStringLiteral("Upgrade to Premium"), MaterialIcon::workspace_premium, [this] { upgradeToPremium(); } });
    }
    items.append({ QStringLiteral("Edit Profile"), MaterialIcon::person_outline,
        [this] { appNavigator().toProfileEdit(this); } });
    items.append({ QStringLiteral("Settings"), MaterialIcon::settings, [this] { appNavigator().toSettings(this); } });
    items.append({ QStringLiteral("Support & Feedback"), MaterialIcon::support_agent,
        [this] { appNavigator().toSupportAndFeedback(this); } });
    items.append({ localizationsFor(this).terms_privacy(), MaterialIcon::privacy_tip_outlined,
        [this] { appNavigator().toTermsAndPrivacy(this); } });
    m_menuList->setItems(items);
}

QCoro::Task<> SideNavigationScreen::upgradeToPremium()
{
    // The screen may be destroyed while the paywall is up, so after the wait it is reached only
    // through this guarded pointer.
    QPointer<SideNavigationScreen> self(this);
    const QVariantMap properties { { QStringLiteral("source"), QStringLiteral("side_navigation_screen") } };
    co_await PaywallPresenter::presentUpgradePaywall(self.data(), properties);
    if (self)
        self->m_controller->refresh();
}

void SideNavigationScreen::closePanel()
{
    // Inside a drawer the panel closes the drawer; shown as a page of its own it is popped. With
    // neither above it, nothing happens.
    if (DrawerScaffold* scaffold = DrawerScaffold::of(this))
        scaffold->closeEndDrawer();
    else if (Navigator* navigator = Navigator::of(this))
        navigator->pop();
}
