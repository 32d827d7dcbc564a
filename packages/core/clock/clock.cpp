#include "packages/core/clock/clock.h"

#include "packages/core/clock/system_clock.h"

namespace {
Clock* g_installed = nullptr;
}

Clock& Clock::instance()
{
    if (g_installed)
        return *g_installed;
    static SystemClock systemClock;
    return systemClock;
}

void Clock::setInstance(Clock* clock)
{
    g_installed = clock;
}
