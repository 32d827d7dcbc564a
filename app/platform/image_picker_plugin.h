#pragma once

#include "app/platform/platform_plugin.h"

#include <QCoro/QCoroTask>

#include <optional>

// How a picked picture comes back: scaled down (never up) to fit maxWidth x maxHeight, keeping its
// proportions, and encoded as a JPEG of imageQuality (0 to 100).
struct ImagePickOptions {
    int maxWidth = 0;
    int maxHeight = 0;
    int imageQuality = 100;
};

// The file open panel through which the user picks a picture. It hands back the path of a JPEG
// copy of the picture made to options, in the user's photo cache (the caller removes it when done),
// or none when the user cancelled. A file that is no picture it can read raises PlatformException
// with a plain sentence as its message.
class ImagePickerPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/image_picker";
    using PlatformPlugin::PlatformPlugin;

    virtual QCoro::Task<std::optional<QString>> pickImage(ImagePickOptions options) = 0;
};
