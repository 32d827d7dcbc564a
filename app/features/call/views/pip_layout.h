#pragma once

#include "app/features/call/views/pip_corner.h"
#include "app/features/call/views/video_tile_config.h"

#include <QWidget>

#include <functional>
#include <optional>

class CallClipFrame;
class DraggablePiPController;
class DraggablePiPWidget;
class MinimizedPiP;
class VideoTile;

// One person filling the call with the other in the floating window (or its folded button), and
// the places the window can be sent to. A double-click on the large video swaps the two; a long
// press asks for the split layout. Made again on every change, it takes over the look of the one
// it replaces in a short cross-fade.
class PiPLayout : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        VideoTileConfig config {};
        bool isViewSwapped = false;
        PiPCorner pipCorner = PiPCorner::topRight;
        bool isPiPMinimized = false;
        DraggablePiPController* pipController = nullptr;
        std::optional<PiPCorner> highlightedCorner {};
        std::function<void()> onSwapViews {};
        std::function<void()> onShowSplit {};
        std::function<void()> onMinimizePiP {};
        std::function<void()> onRestorePiP {};
        std::function<void(PiPCorner)> onCornerChanged {};
        std::function<void(PiPCorner)> onCornerTap {};
        // The layout this one replaces (read while it is made, not kept): a tile that now shows
        // the other person cross-fades from what it showed, and the floating part from the
        // window to its folded button or back.
        const PiPLayout* previous = nullptr;
    };

    static constexpr double kPiPWidth = 140.0;
    static constexpr double kPiPHeight = 186.0;

    explicit PiPLayout(Inputs inputs, QWidget* parent = nullptr);

    // The participant index of the large video and of the floating one.
    static std::pair<int, int> indices(bool isViewSwapped) { return isViewSwapped ? std::pair(1, 0) : std::pair(0, 1); }

    VideoTile* mainTile() const { return m_mainTile; }
    // One of these two, as the window is open or folded.
    DraggablePiPWidget* pip() const { return m_pip; }
    MinimizedPiP* minimized() const { return m_minimized; }
    VideoTile* pipTile() const { return m_pipTile; }
    const QList<QWidget*>& cornerTargets() const { return m_targets; }
    // The room's corner and highlight changed: the targets follow, the floating window stays put
    // (it moves only by itself or through the controller).
    void setCorners(PiPCorner pipCorner, std::optional<PiPCorner> highlightedCorner);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void crossFadeFrom(const PiPLayout& previous);
    // The floating part: the window or its folded button.
    QWidget* floating() const;

    Inputs m_inputs;
    CallClipFrame* m_main;
    VideoTile* m_mainTile;
    DraggablePiPWidget* m_pip = nullptr;
    VideoTile* m_pipTile = nullptr;
    MinimizedPiP* m_minimized = nullptr;
    QList<QWidget*> m_targets;
};
