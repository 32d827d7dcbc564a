#pragma once

#include <QString>

// Addresses of pictures that a local server of the gallery serves, so screens show real photos:
// the fake backend's drawing of a made-up person ("partner-maya") and a clip's thumbnail (two of
// them side by side, as in a call). The gallery waits for the pictures before it renders.
QString galleryPhoto(const QString& userId);
QString galleryClipThumbnail();
