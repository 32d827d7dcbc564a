#include "host/plugins/heap_trim.h"

#include "packages/core/clock/clock.h"

#include <malloc.h>

namespace HeapTrim {

void now()
{
    malloc_trim(0);
}

void soon()
{
    // Only the latest call's wait trims (no cancel: tests install clocks of their own meanwhile).
    static quint64 latest = 0;
    const quint64 mine = ++latest;
    Clock::instance().schedule(kSoonMs, nullptr, [mine] {
        if (mine == latest)
            now();
    });
}

} // namespace HeapTrim
