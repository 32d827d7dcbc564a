#include "app/main/app_main.h"

#include "app/api/api_base_service.h"
#include "app/api/api_endpoint_manager.h"
#include "app/auth/aws_authentication.h"
#include "app/config/env_config.h"
#include "app/config/feature_flags.h"
#include "app/core/design/app_fonts.h"
#include "app/core/session/user_session.h"
#include "app/main/app_notice_routing.h"
#include "app/main/app_view.h"
#include "app/main/loading_state_manager.h"
#include "app/main/my_app.h"
#include "app/platform/auth_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/system_chrome.h"
#include "app/platform/wake_lock_plugin.h"
#include "app/services/storage_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"
#include "app/utils/timezone_helper.h"
#include "app/widgets/network_image_loader.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QPointer>

#include <functional>

namespace {

void appMainLog(const QString& line)
{
    qDebug().noquote() << line;
}

void appMainLogFailure(const QString& step)
{
    appMainLog(
        QStringLiteral("❌ [main] ") + step + QStringLiteral(" failed: ") + exceptionText(std::current_exception()));
}

// A step that fails is logged and start-up goes on: the app still opens, and whatever needed the
// step reports its own failure there.
void runStep(const QString& step, const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        appMainLogFailure(step);
    }
}

// Shown from the first frame until the root view is ready: the splash screen's magenta.
QWidget* launchBackdrop()
{
    auto* backdrop = new QWidget;
    backdrop->setObjectName(QStringLiteral("launchBackdrop"));
    backdrop->setAutoFillBackground(true);
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, argb(BrandColors::magenta));
    backdrop->setPalette(palette);
    return backdrop;
}

void configureAmplify()
{
    try {
        AuthClientPlugin& client = PluginRegistry::instance().require<AuthClientPlugin>(QStringLiteral("configure"));
        bool configured = false;
        try {
            configured = client.isConfigured();
        } catch (...) {
            configured = false;
        }
        if (configured) {
            appMainLog(QStringLiteral("ℹ️ [main] Cognito client already configured"));
            return;
        }
        client.configure(amplifyconfig());
        appMainLog(QStringLiteral("✅ [main] Cognito client configured"));
    } catch (...) {
        appMainLogFailure(QStringLiteral("Cognito client configuration"));
    }
}

QCoro::Task<> runMain(QPointer<AppView> view)
{
    try {
        SystemChrome::setSystemUIOverlayStyle(argb(AppColors::white), SystemChrome::Brightness::dark);
        appMainLog(QStringLiteral("🔔 Skipping Firebase initialization at startup to prevent permission prompts"));
        runStep(QStringLiteral("StorageService"), [] {
            StorageService::instance().init();
            appMainLog(QStringLiteral("🚀 [main] StorageService initialized"));
        });
        runStep(QStringLiteral("FeatureFlags"), [] {
            FeatureFlags::init();
            appMainLog(QStringLiteral("🚀 [main] FeatureFlags loaded"));
        });
        runStep(QStringLiteral("EnvConfig"), [] {
            EnvConfig::debugPrintConfig();
            appMainLog(QStringLiteral("🚀 [main] Build: ") + EnvConfig::buildEnvironment());
        });
        // The zone every request names, read before the first request.
        runStep(QStringLiteral("TimezoneHelper"), [] {
            TimezoneHelper::initialize();
            appMainLog(QStringLiteral("🚀 [main] Time zone: ") + TimezoneHelper::getCachedOrFallbackTimezone());
        });
        try {
            co_await ApiBaseService::initDeviceFingerprint();
            appMainLog(QStringLiteral("🚀 [main] Install id loaded"));
        } catch (...) {
            appMainLogFailure(QStringLiteral("Install id"));
        }
        try {
            co_await ApiEndpointManager::instance().init();
            appMainLog(QStringLiteral("🚀 [main] Stream version: ") + ApiEndpointManager::instance().version());
        } catch (...) {
            appMainLogFailure(QStringLiteral("Stream version"));
        }
        LoadingStateManager::instance();
        appMainLog(QStringLiteral("🚀 [main] LoadingStateManager created"));
        QString languageCode = QStringLiteral("en");
        runStep(QStringLiteral("Saved language"), [&] {
            languageCode = Preferences::instance().getLanguageCode();
            appMainLog(QStringLiteral("🚀 [main] Saved language: ") + languageCode);
        });
        configureAmplify();
        SystemChrome::setPreferredOrientations(
            { SystemChrome::DeviceOrientation::portraitUp, SystemChrome::DeviceOrientation::portraitDown });
        try {
            const QString enable = QStringLiteral("enable");
            WakeLockPlugin& wakelock = PluginRegistry::instance().require<WakeLockPlugin>(enable);
            co_await wakelock.enable();
            appMainLog(QStringLiteral("🚀 [main] Wakelock enabled"));
        } catch (...) {
            appMainLogFailure(QStringLiteral("Wakelock"));
        }
        try {
            co_await UserSession::instance().load();
            appMainLog(QStringLiteral("🚀 [main] Session loaded"));
        } catch (...) {
            appMainLogFailure(QStringLiteral("Session"));
        }
        if (!view)
            co_return;
        appMainLog(QStringLiteral("🚀 [main] Running MyApp"));
        view->setRootWidget(new MyApp(languageCode));
    } catch (...) {
        appMainLogFailure(QStringLiteral("Start-up"));
    }
}

} // namespace

void appMain(AppView& view)
{
    view.setRootWidget(launchBackdrop());
    // The steps wait for the backdrop's first frame, so the window is on screen at once.
    view.afterFirstFrame([view = QPointer<AppView>(&view)] {
        if (!view)
            return;
        routeAppNotices();
        // Listening from the start: a sign-out also empties the pictures an earlier run kept on disk.
        NetworkImageLoader::instance();
        AppFonts::load();
        runMain(view);
    });
}
