#pragma once

#include "app/core/navigation/navigator_route.h"
#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/home/connect_home_screen_v2.h"
#include "app/platform/plugin_registry.h"
#include "app/services/connect/video_chat_flow.h"
#include "app/utils/preferences.h"
#include "tests/connect/party_rig.h"
#include "tests/support/fake_camera.h"
#include "tests/support/root_navigator.h"

#include <QCoreApplication>

// A signed-in user's Connect tab pushed on the app's root navigator, against the test server.
struct ConnectTabRig {
    ApiTestFixture f;
    RootNavigator root;
    ConnectHomeScreenV2* tab = nullptr;

    ConnectTabRig()
    {
        FakeShortSoundPlayer::install();
        PartyRig::signIn(PartyRig::jwt(), QString::fromLatin1(PartyRig::kMe));
        f.server.on("GET", "/profile/onboarding-signals", FakeResponse::json(Json::object()));
        f.server.on("GET", "/verse/personalized", FakeResponse::json({ { "error", "none" } }, 404));
        // A search started here waits at its first gate for the rest of the test.
        f.server.on("GET", "/getIntake", FakeResponse::json(Json::object()).after(60000));
        PluginRegistry::instance().registerPlugin(std::make_unique<FakeCamera>());
        setVideoChatFlowActive(false);
    }
    ~ConnectTabRig() { ConnectHomeController::setAppleGroupOnlyPlatformOverride(std::nullopt); }

    void open()
    {
        tab = new ConnectHomeScreenV2(false);
        root.navigator.push(tab);
        root.navigator.show();
        settle();
    }
    // Lets the clock and the event loop run a little.
    void settle(qint64 ms = 50)
    {
        f.clock.advance(ms);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    ConnectHomeController* controller() const { return tab->controller(); }
    // Chooses an intention and waits until the ways to match are shown.
    void toSubOptions(const QString& intent)
    {
        controller()->selectIntent(intent);
        for (int i = 0; i < 20 && controller()->phase() != ConnectHomeController::Phase::subOptions; ++i)
            settle(100);
        settle(ConnectHomeController::kPhaseTransitionMs);
    }
    QString topRouteName() const { return root.navigator.topRoute()->settings().name; }
    QWidget* topWidget() const { return root.navigator.topRoute()->widget(); }
    static QString lastMode(const QString& intent)
    {
        return Preferences::instance()
            .getString(QString::fromLatin1(ConnectHomeController::kLastModePrefix) + intent)
            .value_or(QString());
    }
};
