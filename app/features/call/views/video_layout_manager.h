#pragma once

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class DraggablePiPWidget;

// The older room's video: the partner full-screen with the own video in the floating window (or
// laid over everything when swapped), or, with three people or more, the two views side by side.
class VideoLayoutManager : public QWidget {
    Q_OBJECT
public:
    enum class VideoLayoutMode { oneOnOneFocus, grid };

    struct Inputs {
        int participantCount = 2;
        QWidget* localVideoView = nullptr;
        QWidget* remoteVideoView = nullptr;
        bool isViewSwapped = false;
    };

    explicit VideoLayoutManager(Inputs inputs, QWidget* parent = nullptr);

    static VideoLayoutMode modeFor(int participantCount)
    {
        return participantCount <= 2 ? VideoLayoutMode::oneOnOneFocus : VideoLayoutMode::grid;
    }
    // The floating window's size on a screen of width.
    static QSizeF pipSize(double screenWidth);
    // The grid's two tiles in an area.
    static QList<QRectF> gridCells(const QSizeF& area);

    VideoLayoutMode mode() const { return modeFor(m_inputs.participantCount); }
    DraggablePiPWidget* pip() const { return m_pip; }
    // The frames that hold the views in the grid (none in the one-on-one layout).
    const QList<QWidget*>& gridTiles() const { return m_gridTiles; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRemote();

    Inputs m_inputs;
    QWidget* m_remoteHolder = nullptr;
    DraggablePiPWidget* m_pip = nullptr;
    QWidget* m_pendingLocal = nullptr;
    QList<QWidget*> m_gridTiles;
};
