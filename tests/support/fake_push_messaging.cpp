/*
 * Puts the push, notification and permission fakes into the plugin registry through one shared
 * helper.
 */
#include "tests/support/fake_push_messaging.h"

#include "app/platform/plugin_registry.h"

namespace {

template <class Fake> Fake* installFake()
{
    auto fake = std::make_unique<Fake>();
    // Taken before the move, which leaves fake empty.
    Fake* raw = fake.get();
    PluginRegistry::instance().registerPlugin(std::move(fake));
    return raw;
}

} // namespace

FakePushMessaging* FakePushMessaging::install()
{
    // This fake's hasApp() stays false until initializeApp() runs.
    installFake<FakeFirebaseCore>();
    return installFake<FakePushMessaging>();
}

FakeLocalNotifications* FakeLocalNotifications::install()
{
    return installFake<FakeLocalNotifications>();
}

FakeNotificationPermission* FakeNotificationPermission::install()
{
    return installFake<FakeNotificationPermission>();
}
