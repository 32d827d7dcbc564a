#pragma once

#include <QtGlobal>

#include <optional>

// The backend's numbers taken only where they fit: a value out of range reads as absent, never as
// a wrapped or undefined one.
class NumberRange {
public:
    NumberRange() = delete;

    // A count: 0 up to the largest int.
    static std::optional<int> count(qint64 value);
    // A real number cut to a whole one, when it is finite and a qint64 holds it.
    static std::optional<qint64> whole(double value);
    // An instant of the wire in milliseconds since the epoch: x below 10^10 is seconds, any other
    // value milliseconds; none when the instant is beyond what a date can hold.
    static std::optional<qint64> epochMilliseconds(double x);
};
