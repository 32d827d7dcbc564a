#pragma once

#include <QString>

// A floating notice an in-call feature asks its room to show over the call.
struct InCallNotice {
    enum class Tone { plain, success, failure };

    QString text;
    Tone tone = Tone::plain;
    qint64 durationMs = 2000;
    // A small white spinner before the text (a request in flight).
    bool busy = false;

    bool operator==(const InCallNotice&) const = default;
};
