#pragma once

#include "app/features/call/views/video_tile_config.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>

class GlassCircle;
class GridTile;

// Every participant in a grid: one column for two people in a narrow window, two otherwise, the
// tiles shaped to share the height. In a group, or with three people or more, a button in the
// top-right corner asks for the pinned layout.
class GridLayout : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        VideoTileConfig config {};
        bool isGroupRoom = false;
        std::function<void()> onShowPinned {};
    };

    struct Geometry {
        int columns = 1;
        int rows = 1;
        // Width over height of every tile.
        double aspect = 1.0;
        QList<QRectF> cells {};
    };

    static constexpr double kWideWidth = 600.0;

    explicit GridLayout(Inputs inputs, QWidget* parent = nullptr);

    static Geometry geometry(int count, const QSizeF& area, double bottomInset = 0.0);
    static bool showsSwitch(int count, bool isGroupRoom) { return isGroupRoom || count >= 3; }

    const QList<GridTile*>& tiles() const { return m_tiles; }
    // None when the layout has no switch.
    GlassCircle* switchButton() const { return m_switch; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Inputs m_inputs;
    QList<GridTile*> m_tiles;
    GlassCircle* m_switch = nullptr;
};
