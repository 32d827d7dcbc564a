#pragma once

#include "app/platform/image_picker_plugin.h"
#include "app/platform/platform_exception.h"

#include <optional>

// The file panel of tests: hands back the file the test chose (none: cancelled), or fails as a
// panel without access would.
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

    QCoro::Task<std::optional<QString>> pickImage() override
    {
        ++opened;
        if (fails)
            throw PlatformException(QStringLiteral("picker_failed"), QStringLiteral("no access"));
        const std::optional<QString> picked = file;
        co_return picked;
    }
};
