#include "host/plugins/generated_plugin_registrant.h"

#include "app/config/env_config.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/web_meeting/web_meeting_client.h"
#include "host/plugins/audio_source_frame_source.h"
#include "host/plugins/clipboard_share.h"
#include "host/plugins/cognito_auth_client.h"
#include "host/plugins/dbus_local_notifications.h"
#include "host/plugins/dbus_wake_lock.h"
#include "host/plugins/desktop_app_links.h"
#include "host/plugins/desktop_url_launcher.h"
#include "host/plugins/file_dialog_image_picker.h"
#include "host/plugins/json_file_key_value_store.h"
#include "host/plugins/keychain_secure_store.h"
#include "host/plugins/media_recorder_audio_recorder.h"
#include "host/plugins/module_image_cache_database.h"
#include "host/plugins/module_location.h"
#include "host/plugins/multimedia_camera.h"
#include "host/plugins/network_connectivity.h"
#include "host/plugins/qt_network_video_player.h"
#include "host/plugins/qt_package_info.h"
#include "host/plugins/qt_short_sound_player.h"
#include "host/plugins/qt_streaming_audio_player.h"
#include "host/plugins/standard_path_provider.h"
#include "host/plugins/system_device_info.h"
#include "host/plugins/system_time_zone.h"
#include "host/plugins/unavailable_plugins.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

template <class Plugin, class... Args>
void add(PluginRegistry& registry, const char* pluginName, Args&&... args)
{
    registry.registrarForPlugin(QString::fromLatin1(pluginName))
        .addPlugin(std::make_unique<Plugin>(std::forward<Args>(args)...));
}

std::function<std::unique_ptr<PlatformPlugin>()>& webViewPluginFactory()
{
    static std::function<std::unique_ptr<PlatformPlugin>()> factory;
    return factory;
}

} // namespace

void setWebViewPluginFactory(std::function<std::unique_ptr<PlatformPlugin>()> factory)
{
    webViewPluginFactory() = std::move(factory);
}

// The order is the product's plugin order. Kinds that no code of the app calls (a second
// analytics SDK, the generic file picker, a second sound recorder, saving to the photo library,
// the review prompt) are not built. Where Linux has no counterpart the plugin says "unavailable"
// honestly. The device contacts, the permission requests and the voice-activity frame source have
// no plugin, as on macOS: a call on their channels fails as unimplemented. So that the in-call
// coach can be tried by hand, a development build registers the voice-activity frame source's
// Linux implementation when TALVIO_DEV_LIVE_TRANSCRIPTION=1.
void RegisterGeneratedPlugins(PluginRegistry& registry)
{
    add<CognitoAuthClient>(registry, "CognitoAuthPlugin");
    add<KeychainSecureStore>(registry, "AuthSecureStoragePlugin", QString::fromLatin1(SecureStore::kAuthChannel),
                             QStringLiteral("Talvio Sign-in"));
    add<DesktopAppLinks>(registry, "AppLinksPlugin", DesktopAppLinks::launchLinkOf(QCoreApplication::arguments()));
    add<UnavailableAudioSession>(registry, "AudioSessionPlugin");
    add<QtShortSoundPlayer>(registry, "ShortSoundPlayerPlugin");
    add<MultimediaCamera>(registry, "CameraPlugin");
    add<NetworkConnectivity>(registry, "ConnectivityPlugin");
    add<SystemDeviceInfo>(registry, "DeviceInfoPlugin");
    add<FileDialogImagePicker>(registry, "FileSelectorPlugin");
    add<UnavailableFirebaseCore>(registry, "FirebaseCorePlugin");
    add<UnavailablePushMessaging>(registry, "FirebaseMessagingPlugin");
    add<WebMeetingClient>(registry, "MeetingClientPlugin");
    add<DBusLocalNotifications>(registry, "LocalNotificationsPlugin", QGuiApplication::desktopFileName());
    add<KeychainSecureStore>(registry, "SecureStoragePlugin", QString::fromLatin1(SecureStore::kChannel),
                             QStringLiteral("Talvio"));
    add<SystemTimeZone>(registry, "TimezonePlugin");
    add<ModuleLocation>(registry, "GeolocatorPlugin");
    add<QtStreamingAudioPlayer>(registry, "StreamingAudioPlayerPlugin");
    add<UnavailableBiometricAuth>(registry, "LocalAuthPlugin");
    add<QtPackageInfo>(registry, "PackageInfoPlugin");
    add<StandardPathProvider>(registry, "PathProviderPlugin");
    add<MediaRecorderAudioRecorder>(registry, "RecordPlugin");
    add<ClipboardShare>(registry, "SharePlugin");
    add<JsonFileKeyValueStore>(registry, "SharedPreferencesPlugin");
    add<UnavailableSpeechRecognizer>(registry, "SpeechToTextPlugin");
    add<ModuleImageCacheDatabase>(registry, "ImageCacheDatabasePlugin");
    add<DesktopUrlLauncher>(registry, "UrlLauncherPlugin");
    add<QtNetworkVideoPlayerPlugin>(registry, "VideoPlayerPlugin");
    add<DBusWakeLock>(registry, "WakelockPlugin");
    if (const auto& webView = webViewPluginFactory())
        registry.registrarForPlugin(QStringLiteral("MeetingPagePlugin")).addPlugin(webView());
    if (EnvConfig::isDevelopment() && qEnvironmentVariable("TALVIO_DEV_LIVE_TRANSCRIPTION") == QLatin1String("1"))
        add<AudioSourceFrameSource>(registry, "VoiceActivityFrameSourcePlugin");
}
