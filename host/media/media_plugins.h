#pragma once

#include <QString>
#include <QtPlugin>

#include <memory>

class PlatformPlugin;

// The plugins that play, record and film, on QtMultimedia (with PulseAudio and the sound codecs
// it pulls in). They live in the module talvio-media.so, loaded on the first use (AppModule), so
// neither the App library nor the program links QtMultimedia and no start maps its libraries.
class MediaPlugins {
public:
    static constexpr auto kModuleFile = "talvio-media.so";
    static constexpr auto kModuleName = "Media";

    virtual ~MediaPlugins() = default;
    // A new plugin answering channel (a plugin interface's kChannel); null for a channel the
    // module has no plugin for.
    virtual std::unique_ptr<PlatformPlugin> create(const QString& channel) = 0;
};

#define TalvioMediaPlugins_iid "app.talvio.MediaPlugins/1"
Q_DECLARE_INTERFACE(MediaPlugins, TalvioMediaPlugins_iid)
