#pragma once

#include "app/platform/image_picker_plugin.h"

#include <QString>

#include <QCoro/QCoroTask>

// What the image picker makes of the file the user chose: a JPEG copy scaled to fit the pick's
// bounds, written into the user's photo cache. The picture is read at the smaller size where its
// reader can (a large phone photo is never decoded whole). What a reader would decode at once, and
// what a JPEG decoder keeps of a picture it reads scan after scan, is known from the file's header
// before any pixel is read, and a picture is refused as too large when that is more than any
// picture may take (PictureFormat's pixel cap) or more than Qt's readers allow.
class PickedImage {
public:
    static constexpr auto kInvalidImageCode = "invalid_image";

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
