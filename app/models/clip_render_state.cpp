#include "app/models/clip_render_state.h"

bool ClipRenderState::isTerminal(const std::optional<QString>& renderStatus)
{
    return renderStatus && (*renderStatus == QLatin1String("completed") || *renderStatus == QLatin1String("failed"));
}
