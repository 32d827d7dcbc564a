#include "host/plugins/generated_plugin_registrant.h"

#include "app/config/env_config.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/web_meeting/web_meeting_client.h"
#include "host/plugins/audio_source_frame_source.h"
#include "host/plugins/cognito_auth_client.h"
#include "host/plugins/dbus_local_notifications.h"
#include "host/plugins/dbus_wake_lock.h"
#include "host/plugins/desktop_app_links.h"
#include "host/plugins/desktop_url_launcher.h"
#include "host/plugins/file_dialog_image_picker.h"
#include "host/plugins/json_file_key_value_store.h"
#include "host/plugins/keychain_secure_store.h"
#include "host/plugins/media_recorder_audio_recorder.h"
#include "host/plugins/multimedia_camera.h"
#include "host/plugins/network_connectivity.h"
#include "host/plugins/qt_network_video_player.h"
#include "host/plugins/qt_package_info.h"
#include "host/plugins/qt_positioning_location.h"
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

} // namespace

// The order is the product's plugin order. Kinds that no code of the app calls (a second
// analytics SDK, the generic file picker, a second sound recorder, saving to the photo library,
// the review prompt) are not built. Kinds whose Linux plugin is not part of this build yet are
// absent, so a call on their channel fails as unimplemented. The voice-activity frame source has
// a Linux implementation but, as on macOS, no plugin answers its channel; so that the in-call
// coach can be tried by hand, a development build registers it when TALVIO_DEV_LIVE_TRANSCRIPTION=1.
void RegisterGeneratedPlugins(PluginRegistry& registry)
{
    add<CognitoAuthClient>(registry, "CognitoAuthPlugin");
    add<KeychainSecureStore>(registry, "AuthSecureStoragePlugin", QString::fromLatin1(SecureStore::kAuthChannel),
                             QStringLiteral("Talvio Sign-in"));
    add<DesktopAppLinks>(registry, "AppLinksPlugin", DesktopAppLinks::launchLinkOf(QCoreApplication::arguments()));
    add<UnavailableAudioSession>(registry, "AudioSessionPlugin");
    add<MultimediaCamera>(registry, "CameraPlugin");
    add<NetworkConnectivity>(registry, "ConnectivityPlugin");
    add<UnavailableContacts>(registry, "ContactsPlugin");
    add<SystemDeviceInfo>(registry, "DeviceInfoPlugin");
    add<FileDialogImagePicker>(registry, "FileSelectorPlugin");
    add<QtPositioningLocation>(registry, "GeolocatorPlugin");
    add<UnavailableFirebaseCore>(registry, "FirebaseCorePlugin");
    add<UnavailablePushMessaging>(registry, "FirebaseMessagingPlugin");
    add<WebMeetingClient>(registry, "MeetingClientPlugin");
    add<DBusLocalNotifications>(registry, "LocalNotificationsPlugin", QGuiApplication::desktopFileName());
    add<KeychainSecureStore>(registry, "SecureStoragePlugin", QString::fromLatin1(SecureStore::kChannel),
                             QStringLiteral("Talvio"));
    add<SystemTimeZone>(registry, "TimezonePlugin");
    add<QtStreamingAudioPlayer>(registry, "StreamingAudioPlayerPlugin");
    add<UnavailableBiometricAuth>(registry, "LocalAuthPlugin");
    add<QtPackageInfo>(registry, "PackageInfoPlugin");
    add<StandardPathProvider>(registry, "PathProviderPlugin");
    add<MediaRecorderAudioRecorder>(registry, "RecordPlugin");
    add<JsonFileKeyValueStore>(registry, "SharedPreferencesPlugin");
    add<UnavailableSpeechRecognizer>(registry, "SpeechToTextPlugin");
    add<DesktopUrlLauncher>(registry, "UrlLauncherPlugin");
    add<QtNetworkVideoPlayerPlugin>(registry, "VideoPlayerPlugin");
    add<DBusWakeLock>(registry, "WakelockPlugin");
    if (EnvConfig::isDevelopment() && qEnvironmentVariable("TALVIO_DEV_LIVE_TRANSCRIPTION") == QLatin1String("1"))
        add<AudioSourceFrameSource>(registry, "VoiceActivityFrameSourcePlugin");
}
