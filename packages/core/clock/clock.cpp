#include "packages/core/clock/clock.h"

#include "packages/core/clock/system_clock.h"

namespace {
Clock* g_installed = nullptr;
}

Clock& Clock::instance()
{
    if (g_installed)
        return *g_installed;
    // Never destroyed: what statics destroyed at exit hold (a plugin's pending timer) may still be
    // cancelled then, and a static clock could already be gone.
    static auto* const systemClock = new SystemClock;
    return *systemClock;
}

void Clock::setInstance(Clock* clock)
{
    g_installed = clock;
}
