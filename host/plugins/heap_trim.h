#pragma once

#include <QtGlobal>

// Hands the heap's free memory back to the system. glibc keeps what is freed in its arenas (one
// per thread that allocated), so memory that media players or web pages used on threads of their
// own stays resident after they have gone until it is trimmed.
namespace HeapTrim {

// How long soon() waits: players tear their pipelines down on threads of their own first.
constexpr qint64 kSoonMs = 3'000;

void now();
// Trims once, kSoonMs after the last call (the clock seam's time).
void soon();

} // namespace HeapTrim
