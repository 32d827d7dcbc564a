#include "app/utils/number_range.h"

#include <cmath>
#include <limits>

namespace {

// 2^63: every double of smaller size converts to qint64 without overflow.
constexpr double kWholeLimit = 9223372036854775808.0;
// About 292 million years each way: what QDateTime still counts in milliseconds.
constexpr double kEpochLimitMs = 9.2e18;
constexpr double kSecondsBelow = 1e10;

} // namespace

std::optional<int> NumberRange::count(qint64 value)
{
    if (value < 0 || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<qint64> NumberRange::whole(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double truncated = std::trunc(value);
    if (!(truncated > -kWholeLimit - 1 && truncated < kWholeLimit))
        return std::nullopt;
    return static_cast<qint64>(truncated);
}

std::optional<qint64> NumberRange::epochMilliseconds(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    const double ms = x < kSecondsBelow ? x * 1000.0 : x;
    if (!(std::abs(ms) < kEpochLimitMs))
        return std::nullopt;
    return static_cast<qint64>(ms);
}
