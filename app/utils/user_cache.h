#pragma once

#include <QString>

// Caches of the signed-in user's data (downloaded voice notes, ...) in the app's private cache
// folder, open to the owner alone. Sign-out empties all of them.
namespace UserCache {

// The cache of photos taken or prepared for an upload, until the upload is done.
constexpr auto kPhotos = "photos";

// The folder of one cache, made when missing; empty when it cannot be made.
QString folder(const QString& name);
// A new file's path in the cache name, ending in suffix (".jpg"); empty when the folder cannot be
// made. The file itself is not made.
QString newFilePath(const QString& name, const QString& suffix);
// Removes path when it is a file of the user's caches; a file elsewhere (one the user picked) is
// never touched.
void removeIfCached(const QString& path);
// Removes every cache of the user.
void clear();
// Marks path as used now, on the app's clock: the last of its cache to go.
void markUsed(const QString& path);
// Removes files of the cache name, those used least recently first, until the others take at most
// maxBytes; keep stays whatever its size.
void trim(const QString& name, qint64 maxBytes, const QString& keep = {});

} // namespace UserCache
