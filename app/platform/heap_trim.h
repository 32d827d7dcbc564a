#pragma once

#include <QtGlobal>

#include <optional>

// Hands memory that media players and web pages used back to the system once they have gone.
// glibc keeps what is freed in its arenas (one per thread that allocated), so memory used on the
// players' and pages' threads stays resident until the heap is trimmed. The libraries they loaded
// (media back-ends and their plugins, the web engine, the OpenGL driver) cannot be unloaded; while
// nothing uses them, the pages of every file mapped since start-up are given back too, and read in
// again from the file when something needs them.
namespace HeapTrim {

// How long soon() waits: players tear their pipelines down on threads of their own first.
constexpr qint64 kSoonMs = 3'000;

// Trims the heap; when no InUse lives, also gives back the pages of files mapped since
// rememberStartupFiles() (none before it is called).
void now();
// Does now() once, kSoonMs after the last call (the clock seam's time).
void soon();

// Files mapped now are the program's own: their pages are never given back.
void rememberStartupFiles();
// How many of the mappings made since rememberStartupFiles() were given back by the last now().
int lastReleasedMappings();

// Held by whatever uses the libraries loaded on demand (a player with its pipeline, a web page).
class InUse {
public:
    InUse();
    ~InUse();
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;
};

} // namespace HeapTrim
