#include "tests/gallery/gallery_registry.h"

#include "app/config/env_config.h"
#include "app/config/feature_flags.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/coins/extension_modal.h"
#include "app/features/coins/extension_success_overlay.h"
#include "app/platform/plugin_registry.h"
#include "app/services/coins/coins_service.h"
#include "app/utils/flag_notifier.h"
#include "app/utils/wire_json.h"
#include "app/widgets/placeholder_screen.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/task_helpers.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"

#include <QVBoxLayout>

namespace {

// A backend for the sheets: a wallet of balance coins and a group that waits for its members.
FakeHttpServer& extensionBackend(double balance, const Json& groupReply = Json::object())
{
    static FakeHttpServer* server = [] {
        auto* s = new FakeHttpServer;
        s->listen();
        PluginRegistry::instance().registerPlugin(std::make_unique<FakeConnectivity>());
        return s;
    }();
    EnvConfig::setApiBaseUrlOverride(server->baseUrl().toString());
    UserSession::instance().saveUserId(QStringLiteral("gallery-user"));
    TaskTest::waitForTask(UserSession::instance().saveToken(QStringLiteral("gallery-token")));
    server->on(
        "GET", "/credits/balance", FakeResponse::json({ { "current_balance", balance }, { "free_balance", 0 } }));
    server->on("POST", "/credits/redeem", FakeResponse::json({ { "current_balance", balance } }));
    server->on("POST", "/video/extension/group-request", FakeResponse::json(groupReply));
    server->on("GET", "/video/extension/group-status", FakeResponse::json(groupReply));
    TaskTest::waitForTask(coinsService().loadBalance());
    return *server;
}

// The call underneath with the sheet open over it.
ExtensionModal* openExtension(Navigator* navigator, ExtensionModalOptions options)
{
    ExtensionModal::show(navigator->currentScreen(), 1, false, std::move(options));
    auto* sheet = qobject_cast<ExtensionModal*>(navigator->topRoute()->widget());
    WidgetTest::waitFor([&] { return !sheet->balanceLoading(); });
    return sheet;
}

Navigator* callUnderneath()
{
    auto* navigator = new Navigator;
    navigator->push(new PlaceholderScreen(QStringLiteral("Video call")));
    return navigator;
}

QWidget* extensionSheet(double balance, ExtensionModalOptions options,
    const std::function<void(ExtensionModal*)>& steps = {}, const Json& groupReply = Json::object())
{
    extensionBackend(balance, groupReply);
    Navigator* navigator = callUnderneath();
    ExtensionModal* sheet = openExtension(navigator, std::move(options));
    if (steps)
        steps(sheet);
    return navigator;
}

ExtensionModalOptions tierOptions(SubscriptionTier tier)
{
    ExtensionModalOptions options;
    options.userTier = tier;
    return options;
}

ExtensionModalOptions groupCall(bool bibleStudy, int size)
{
    ExtensionModalOptions options;
    options.isBibleStudy = bibleStudy;
    options.isTeamMode = !bibleStudy;
    options.isGroupRoom = true;
    options.groupSize = bibleStudy ? size : 2 * size;
    options.myPartySize = size;
    options.roomId = QStringLiteral("room-gallery");
    options.token = QStringLiteral("gallery-token");
    return options;
}

// Pays the selected share and waits for the backend's answer and one poll.
void payShare(ExtensionModal* sheet, ArcadeExtension extension)
{
    sheet->selectExtension(extension);
    sheet->confirm();
    WidgetTest::waitFor([&] { return sheet->committed(); });
    if (auto* clock = dynamic_cast<VirtualClock*>(&Clock::instance())) {
        const int covered = sheet->myPartyCovered();
        clock->advance(ExtensionModal::kGroupPollMs);
        WidgetTest::waitFor([&] { return sheet->myPartyCovered() != covered; }, 500);
    }
}

QWidget* successOverlay(const QString& message, bool unlimited)
{
    auto* call = new PlaceholderScreen(QStringLiteral("Video call"));
    new ExtensionSuccessOverlay(message, unlimited, call);
    return call;
}

} // namespace

// The time-extension sheet over a call: the options for a free user (one option short of
// coins), a Pro user whose partner wants to go on while covering both, the confirmations paid
// and free, need-more-coins with and without the offer, and the success view.
GALLERY_SCREEN("extension-options", QSize(420, 860), [] {
    FeatureFlags::setOverride(QStringLiteral("monetization_full_ui"), true);
    QWidget* screen = extensionSheet(2, tierOptions(SubscriptionTier::none));
    FeatureFlags::removeOverride(QStringLiteral("monetization_full_ui"));
    return screen;
});
GALLERY_SCREEN("extension-options-pro-partner", QSize(420, 860), [] {
    auto* partner = new FlagNotifier;
    ExtensionModalOptions options = tierOptions(SubscriptionTier::pro);
    options.partnerCommittedNotifier = partner;
    return extensionSheet(7.5, options, [partner](ExtensionModal* sheet) {
        partner->setParent(sheet);
        partner->setValue(true);
        sheet->toggleCover();
    });
});
GALLERY_SCREEN("extension-confirmation", QSize(420, 860), [] {
    return extensionSheet(10, tierOptions(SubscriptionTier::none),
        [](ExtensionModal* sheet) { sheet->selectExtension(ArcadeExtension::fifteenMinutes); });
});
GALLERY_SCREEN("extension-confirmation-free", QSize(420, 860), [] {
    return extensionSheet(0, tierOptions(SubscriptionTier::basic), [](ExtensionModal* sheet) {
        sheet->toggleCover();
        sheet->selectExtension(ArcadeExtension::unlimited);
    });
});
GALLERY_SCREEN("extension-need-more-coins", QSize(420, 860), [] {
    return extensionSheet(1, tierOptions(SubscriptionTier::none),
        [](ExtensionModal* sheet) { sheet->selectExtension(ArcadeExtension::unlimited); });
});
GALLERY_SCREEN("extension-need-more-coins-reset", QSize(420, 860), [] {
    FeatureFlags::setOverride(QStringLiteral("monetization_depletion_cta"), false);
    QWidget* screen = extensionSheet(0.5, tierOptions(SubscriptionTier::none),
        [](ExtensionModal* sheet) { sheet->selectExtension(ArcadeExtension::fifteenMinutes); });
    FeatureFlags::removeOverride(QStringLiteral("monetization_depletion_cta"));
    return screen;
});
// The success view closes its sheet after 800 ms: shown here on a sheet of its own.
GALLERY_SCREEN("extension-success", QSize(420, 860), [] {
    extensionBackend(0);
    auto* frame = new QWidget;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PlaceholderScreen(QStringLiteral("Video call"), frame), 1);
    auto* sheet = new ExtensionModal(1, false, tierOptions(SubscriptionTier::pro), frame);
    layout->addWidget(sheet);
    sheet->selectExtension(ArcadeExtension::unlimited);
    sheet->confirm();
    return frame;
});

// Group calls: a Bible-study room of 4 waiting for three members after the user's share, and a
// party-against-party call with the parties' counts.
GALLERY_SCREEN("extension-group-bible-study", QSize(420, 860), [] {
    return extensionSheet(
        12, groupCall(true, 4), [](ExtensionModal* sheet) { payShare(sheet, ArcadeExtension::thirtyMinutes); },
        Json { { "total_covered", 1 }, { "total_required", 4 } });
});
GALLERY_SCREEN("extension-group-team", QSize(420, 860), [] {
    return extensionSheet(
        12, groupCall(false, 3), [](ExtensionModal* sheet) { payShare(sheet, ArcadeExtension::fifteenMinutes); },
        Json { { "total_covered", 4 }, { "total_required", 6 }, { "my_team_covered", 3 }, { "my_team_required", 3 },
            { "opp_team_covered", 1 }, { "opp_team_required", 3 } });
});

// The overlay over a call once it is extended: the timer for added minutes, the heart for
// unlimited, and the two-line message of a partner who paid.
GALLERY_SCREEN("extension-success-overlay", QSize(420, 860),
    [] { return successOverlay(QStringLiteral("+15 minutes added"), false); });
GALLERY_SCREEN("extension-success-overlay-unlimited", QSize(420, 860),
    [] { return successOverlay(QStringLiteral("You're now friends!"), true); });
GALLERY_SCREEN("extension-success-overlay-partner", QSize(420, 860),
    [] { return successOverlay(QStringLiteral("Your match paid for you!\n2 min grace period applies"), false); });
