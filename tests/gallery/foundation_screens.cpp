#include "tests/gallery/gallery_registry.h"

#include "app/activities/enhanced_splash_screen.h"
#include "app/config/feature_flags.h"
#include "app/core/design/drawer_scaffold.h"
#include "app/features/navigation/side_navigation_screen.h"
#include "app/services/storage_service.h"
#include "app/widgets/placeholder_screen.h"

// The gallery settles every screen for 3 s: the splash shows its finished entrance.
GALLERY_SCREEN("enhanced-splash", QSize(480, 860), [] { return new EnhancedSplashScreen; });

// The side menu as a host screen shows it, over the screen it opened from, with every entry
// listed (the paid plans switched on, a user who is not premium).
GALLERY_SCREEN("side-navigation", QSize(420, 860), [] {
    StorageService::instance().init();
    FeatureFlags::setOverride(QStringLiteral("monetization_full_ui"), true);
    auto* host = new DrawerScaffold(
        new PlaceholderScreen(QStringLiteral("Credits Wallet")), [] { return new SideNavigationScreen; });
    host->openEndDrawer();
    return host;
});
