#pragma once

#include <QByteArray>

#include <optional>

// The playing time of MPEG audio (layers I to III) held in memory, summed over its frames. The
// desktop's decoder reports a stream's duration only once it plays, while the app needs it as
// soon as the audio is loaded.
class Mp3Duration {
public:
    // Milliseconds, or none when the bytes hold no whole frame. Stops at the first byte that does
    // not continue the chain of frames (an ID3v1 tag, garbage, a cut-off frame).
    static std::optional<qint64> ofBytes(const QByteArray& bytes);
};
