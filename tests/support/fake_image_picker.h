#pragma once

#include "app/platform/image_picker_plugin.h"
#include "app/platform/platform_exception.h"
#include "app/utils/picked_image.h"

#include <optional>

// The file panel of tests: hands back the JPEG copy the real panel makes of the file the test
// chose (none: cancelled), or fails as a panel without access would. It keeps the options of the
// last pick.
class FakeImagePicker final : public ImagePickerPlugin {
    Q_OBJECT
public:
    FakeImagePicker()
        : ImagePickerPlugin(QString::fromLatin1(kChannel))
    {
    }

    std::optional<QString> file;
    bool fails = false;
    int opened = 0;
    std::optional<ImagePickOptions> options;

    QCoro::Task<std::optional<QString>> pickImage(ImagePickOptions asked) override
    {
        ++opened;
        options = asked;
        if (fails)
            throw PlatformException(QStringLiteral("picker_failed"), QStringLiteral("no access"));
        const std::optional<QString> picked = file;
        if (!picked)
            co_return std::nullopt;
        const QString copy = co_await PickedImage::jpegCopy(*picked, asked);
        co_return copy;
    }
};
