#pragma once

#include "app/platform/image_picker_plugin.h"

// Picks a picture through the desktop's file open panel and hands back its JPEG copy made to the
// pick's options (PickedImage).
class FileDialogImagePicker final : public ImagePickerPlugin {
    Q_OBJECT
public:
    explicit FileDialogImagePicker(QObject* parent = nullptr);

    QCoro::Task<std::optional<QString>> pickImage(ImagePickOptions options) override;
};
