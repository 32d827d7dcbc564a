#pragma once

#include <QString>

#include <optional>

// Where the rendering of a clip stands.
struct ClipRenderState {
    // "completed" or "failed", exactly: rendering will not change any more.
    static bool isTerminal(const std::optional<QString>& renderStatus);
};
