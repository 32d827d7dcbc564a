#include "app/features/call/views/hybrid_video_tile_view.h"

#include "app/features/call/views/call_views_style.h"
#include "app/platform/meeting_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/video_frame_sink.h"

#include <QHash>
#include <QPainter>

HybridVideoTileView::HybridVideoTileView(QWidget* parent)
    : QWidget(parent)
    , m_meeting(PluginRegistry::instance().find<MeetingClientPlugin>())
    , m_sink(new VideoFrameSink(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_sink, &VideoFrameSink::frameChanged, this, &HybridVideoTileView::showFrame);
}

HybridVideoTileView::~HybridVideoTileView()
{
    unbind();
}

namespace {

// The view each tile's frames go to now. While one layout fades out and the next fades in, two
// views show the same tile: the later binding wins, and the earlier view, once gone, must not
// unbind the tile from its successor.
QHash<int, const HybridVideoTileView*>& hybridTileOwners()
{
    static QHash<int, const HybridVideoTileView*> owners;
    return owners;
}

} // namespace

void HybridVideoTileView::unbind()
{
    if (m_tileId && hybridTileOwners().value(*m_tileId) == this) {
        hybridTileOwners().remove(*m_tileId);
        if (m_meeting)
            m_meeting->bindVideoTile(*m_tileId, nullptr);
    }
    m_tileId.reset();
}

void HybridVideoTileView::bindTile(int tileId)
{
    if (m_tileId == tileId)
        return;
    unbind();
    m_tileId = tileId;
    m_frame = {};
    hybridTileOwners().insert(tileId, this);
    if (m_meeting)
        m_meeting->bindVideoTile(tileId, m_sink);
    update();
}

double HybridVideoTileView::contentAspect() const
{
    return m_frame.isNull() || m_frame.height() == 0 ? 0.0 : double(m_frame.width()) / m_frame.height();
}

void HybridVideoTileView::showFrame(const QImage& frame)
{
    const bool reshaped = frame.size() != m_frame.size();
    m_frame = frame;
    update();
    if (reshaped)
        emit contentAspectChanged();
}

void HybridVideoTileView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_frame.isNull()) {
        painter.fillRect(rect(), CallViewsStyle::standard().layoutBackdrop);
        return;
    }
    // The owner sizes the view to the frame's shape; the frame fills it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_frame);
}
