#pragma once

#include <functional>

// Whether a view tree is being built or laid out right now. Views open a BuildScope while they
// build; work that would change the tree from inside (listeners that rebuild the screen) is
// deferred with addPostFrameCallback and runs as soon as the outermost scope ends.
class FramePhase {
public:
    class BuildScope {
    public:
        BuildScope();
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;
    };

    static bool isBuilding();
    // Runs callback after the current frame; at once when no frame is being built.
    static void addPostFrameCallback(std::function<void()> callback);
};
