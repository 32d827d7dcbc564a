/*
 * Lays the participants out row by row as equal tiles. The constructor makes one tile per
 * participant, in list order, and resizeEvent places them from geometry(), a pure function of the
 * count and the area. The backdrop painted here shows in the gaps between tiles.
 */
#include "app/features/call/views/grid_layout.h"

#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/glass_circle.h"
#include "app/features/call/views/grid_tile.h"

#include <QPainter>

#include <cmath>

GridLayout::GridLayout(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    for (const QVariantMap& participant : m_inputs.config.participants)
        m_tiles << new GridTile(m_inputs.config, participant, this);
    // Made after the tiles, since Qt stacks a later child above its earlier siblings and the
    // button lies over the top-right tile.
    if (showsSwitch(int(m_inputs.config.participants.size()), m_inputs.isGroupRoom))
        m_switch = GlassCircle::layoutSwitch(CallIcon::featured_video, m_inputs.onShowPinned, this);
}

GridLayout::Geometry GridLayout::geometry(int count, const QSizeF& area, double bottomInset)
{
    const double gap = CallViewsStyle::standard().layoutGap;
    Geometry geometry;
    geometry.columns = count > 2 || area.width() >= kWideWidth ? 2 : 1;
    // At least one row even for a count of 0, because the height below is divided by it.
    geometry.rows = std::max(1, int(std::ceil(double(count) / geometry.columns)));
    const double w = (area.width() - 2 * gap) / geometry.columns - gap;
    // The floor of 1 keeps the aspect finite and positive while the widget has little or no
    // height.
    const double h = std::max(1.0, (area.height() - (bottomInset + 2 * gap)) / geometry.rows - gap);
    // For 4 tiles in 816 by 616 with a gap of 8, w is 392 and h is 292, so the aspect is about
    // 1.34; the cells then come out 396 wide and about 295 high.
    geometry.aspect = std::clamp(w / h, 0.5, 2.0);
    const double cellWidth = (area.width() - 2 * gap - gap * (geometry.columns - 1)) / geometry.columns;
    const double cellHeight = cellWidth / geometry.aspect;
    for (int i = 0; i < count; ++i) {
        const int row = i / geometry.columns;
        const int column = i % geometry.columns;
        geometry.cells << QRectF(
            gap + column * (cellWidth + gap), gap + row * (cellHeight + gap), cellWidth, cellHeight);
    }
    return geometry;
}

void GridLayout::resizeEvent(QResizeEvent*)
{
    const Geometry layout = geometry(int(m_tiles.size()), QSizeF(size()));
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setGeometry(layout.cells[i].toRect());
    if (m_switch)
        m_switch->placeTopRight(CallViewsStyle::standard().layoutGap);
}

void GridLayout::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), CallViewsStyle::standard().layoutBackdrop);
}
