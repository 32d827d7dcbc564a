/*
 * Wraps a small VideoTile in a CallClipFrame that carries the standard tile radius and border, and
 * keeps that frame stretched over the whole widget whenever it is resized.
 */
#include "app/features/call/views/grid_tile.h"

#include "app/features/call/views/call_clip_frame.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/video_tile.h"

GridTile::GridTile(const VideoTileConfig& config, const QVariantMap& participant, QWidget* parent)
    : QWidget(parent)
    , m_tile(new VideoTile(participant, false, config))
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    m_frame = new CallClipFrame(m_tile,
        { .radius = double(style.tileRadius), .border = style.tileBorder, .borderWidth = style.tileBorderWidth }, this);
}

void GridTile::resizeEvent(QResizeEvent*)
{
    m_frame->setGeometry(rect());
}
