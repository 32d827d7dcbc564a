#pragma once

#include "app/features/call/views/video_tile_config.h"

#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class CallClipFrame;

// The two people of the call in two halves: side by side in a wide window, one above the other in
// a narrow one; the turn from one arrangement to the other cross-fades. A double-click on a half
// swaps them; a long press asks about that half's person.
class SplitViewLayout : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        VideoTileConfig config {};
        bool isViewSwapped = false;
        std::function<void()> onSwapViews {};
        // Given the participant index (0 or 1) of the half.
        std::function<void(int)> onTileLongPress {};
        // The layout this one replaces (read while it is made, not kept): a half that now shows
        // the other person cross-fades from what it showed.
        const SplitViewLayout* previous = nullptr;
    };

    struct Halves {
        bool sideBySide = false;
        QRectF first;
        QRectF second;
    };

    static constexpr double kSideBySideWidth = 600.0;
    static constexpr double kHalfGap = 4.0;

    explicit SplitViewLayout(Inputs inputs, QWidget* parent = nullptr);

    static Halves halves(const QSizeF& area);
    // The halves of area in the arrangement asked for.
    static Halves arranged(const QSizeF& area, bool sideBySide);
    // The participant index each half shows: first, then second.
    static std::pair<int, int> indices(bool isViewSwapped) { return isViewSwapped ? std::pair(1, 0) : std::pair(0, 1); }

    CallClipFrame* firstHalf() const { return m_first; }
    CallClipFrame* secondHalf() const { return m_second; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CallClipFrame* buildHalf(int index);
    void placeHalves(const Halves& layout);

    Inputs m_inputs;
    CallClipFrame* m_first;
    CallClipFrame* m_second;
    std::optional<bool> m_sideBySide;
};
