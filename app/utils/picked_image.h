#pragma once

#include "app/platform/image_picker_plugin.h"

#include <QString>

#include <QCoro/QCoroTask>

// What the image picker makes of the file the user chose: a JPEG copy scaled to fit the pick's
// bounds, written into the user's photo cache. The picture is read at the smaller size where its
// format allows (a large phone photo is never decoded whole), and whole otherwise, up to
// kMaxWholePixels.
class PickedImage {
public:
    static constexpr auto kInvalidImageCode = "invalid_image";
    // The largest picture read whole (a format that cannot be read at a smaller size): 12000 x
    // 10000 pixels.
    static constexpr qint64 kMaxWholePixels = 120'000'000;

    // The copy's path, made on a worker thread. Raises PlatformException (kInvalidImageCode and a
    // plain sentence) when path is no picture that can be read, or the copy cannot be written.
    static QCoro::Task<QString> jpegCopy(QString path, ImagePickOptions options);

    // What a copy came to: its path, or why there is none.
    struct Copy {
        QString path;
        QString failure;
    };
    // The copy into target, on the calling thread.
    static Copy jpegCopyNow(const QString& path, const ImagePickOptions& options, const QString& target);
};
