#pragma once

#include <QString>

class QFileDevice;

// Files that hold the user's data (preferences, caches, recordings) are the user's alone: files
// readable and writable by the owner only, their folders open to the owner only.
namespace PrivateFiles {

// Creates path and any missing parent, then closes path itself to everyone but the owner (the
// parents, such as ~/.config, are left as they are). False when it cannot be created.
bool ensureFolder(const QString& path);
// Restricts an open file, or a QSaveFile before its commit, to its owner. A QSaveFile that
// replaces a file would otherwise take over the old file's wider permissions.
bool restrict(QFileDevice& file);

} // namespace PrivateFiles
