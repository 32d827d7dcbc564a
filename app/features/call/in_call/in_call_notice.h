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

    // What a room says when its call has no microphone to use.
    static constexpr auto kNoMicrophone = "No microphone found: you are muted";

    bool operator==(const InCallNotice&) const = default;
};
