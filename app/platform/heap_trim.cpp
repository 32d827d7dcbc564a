#include "app/platform/heap_trim.h"

#include "packages/core/clock/clock.h"

#include <QByteArray>
#include <QFile>
#include <QSet>

#include <malloc.h>
#include <sys/mman.h>

#ifndef MADV_PAGEOUT
#define MADV_PAGEOUT 21
#endif

namespace HeapTrim {

namespace {

int g_inUse = 0;
int g_lastReleased = 0;
std::optional<QSet<QByteArray>> g_startupFiles;

struct FileMapping {
    quintptr start = 0;
    quintptr end = 0;
    QByteArray path;
};

// The read-only and executable mappings of files (writable ones hold the process's own data).
QList<FileMapping> readOnlyFileMappings()
{
    QList<FileMapping> mappings;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return mappings;
    // "start-end perms offset dev inode path"
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || !fields[5].startsWith('/') || fields[4] == "0" || fields[1].contains('w'))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        bool startOk = false;
        bool endOk = false;
        FileMapping mapping { range.value(0).toULongLong(&startOk, 16), range.value(1).toULongLong(&endOk, 16),
            fields[5] };
        if (startOk && endOk && mapping.end > mapping.start)
            mappings.append(mapping);
    }
    return mappings;
}

void releaseFilesMappedSinceStartup()
{
    g_lastReleased = 0;
    if (!g_startupFiles)
        return;
    for (const FileMapping& mapping : readOnlyFileMappings()) {
        if (g_startupFiles->contains(mapping.path))
            continue;
        // Clean pages of a file: the kernel drops them and reads them in again on the next use.
        if (madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_PAGEOUT) == 0)
            ++g_lastReleased;
    }
}

} // namespace

void now()
{
    malloc_trim(0);
    if (g_inUse == 0)
        releaseFilesMappedSinceStartup();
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

void rememberStartupFiles()
{
    QSet<QByteArray> files;
    for (const FileMapping& mapping : readOnlyFileMappings())
        files.insert(mapping.path);
    g_startupFiles = std::move(files);
}

int lastReleasedMappings()
{
    return g_lastReleased;
}

InUse::InUse()
{
    ++g_inUse;
}

InUse::~InUse()
{
    --g_inUse;
}

} // namespace HeapTrim
