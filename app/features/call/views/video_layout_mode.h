#pragma once

// How the native room arranges the call's video.
enum class VideoLayoutMode { pip, split, pinned, grid };
