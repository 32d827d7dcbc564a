#include "app/core/frame/frame_phase.h"

#include "app/utils/guarded_call.h"

#include <QDebug>

#include <exception>
#include <utility>
#include <vector>

namespace {

int s_depth = 0;
std::vector<std::function<void()>> s_postFrame;

void runPostFrameCallbacks()
{
    // A callback may build again and queue more; those run in this same pass.
    while (!s_postFrame.empty() && s_depth == 0) {
        auto callbacks = std::exchange(s_postFrame, {});
        for (auto& callback : callbacks)
            callGuarded(QStringLiteral("[FramePhase] post-frame callback failed:"), callback);
    }
}

} // namespace

FramePhase::BuildScope::BuildScope()
{
    ++s_depth;
}

FramePhase::BuildScope::~BuildScope()
{
    if (--s_depth == 0)
        runPostFrameCallbacks();
}

bool FramePhase::isBuilding()
{
    return s_depth > 0;
}

void FramePhase::addPostFrameCallback(std::function<void()> callback)
{
    if (!callback)
        return;
    if (s_depth == 0) {
        callback();
        return;
    }
    s_postFrame.push_back(std::move(callback));
}
