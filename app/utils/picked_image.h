#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// A picture the user picked, made ready to send without holding up the screen: read, scaled
// down and encoded on a worker thread.
class PickedImage {
public:
    struct Limits {
        // The longest side the picture sent may have.
        int maxSide = 1920;
        // The quality of a JPEG copy.
        int quality = 85;
        // A picture within maxSide is encoded again too, rather than sent as it is.
        bool reencode = false;
    };

    // The copy's path (named prefix, a random part and the kind) in directory: a PNG stays a PNG, any
    // other picture becomes a JPEG. path itself when it is within the limits and need not be
    // encoded again; none when path is no picture that can be read, or the copy cannot be written.
    static QCoro::Task<std::optional<QString>> prepare(QString path, Limits limits, QString directory, QString prefix);
    // The same, on the calling thread.
    static std::optional<QString> prepareNow(
        const QString& path, const Limits& limits, const QString& directory, const QString& prefix);
};
