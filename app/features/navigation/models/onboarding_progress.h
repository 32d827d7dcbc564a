#pragma once

#include <QtGlobal>

// How many intake questions the user answered, of how many.
struct OnboardingProgress {
    qint64 completed = 0;
    qint64 total = 0;

    bool operator==(const OnboardingProgress&) const = default;
};
