#pragma once

#include "app/features/call/views/video_tile_config.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class CallClipFrame;
class GlassCircle;
class GroupThumbnailTile;
class QScrollArea;

// One participant large above a strip of everybody else: the large one with its name, the strip
// under "On Call (n)" in two columns of 16:9 thumbnails, the active speaker's framed in green. A
// thumbnail's click pins its person; in a group a button asks for the grid.
class PinnedLayout : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        VideoTileConfig config {};
        int focusedParticipantIndex = 0;
        bool isGroupRoom = false;
        std::optional<QString> activeSpeakerId {};
        std::function<std::optional<QString>(int)> attendeeIdForIndex {};
        std::function<void(int)> onPinParticipant {};
        std::function<void()> onShowGrid {};
    };

    struct Geometry {
        QRectF focused;
        QRectF caption;
        // The strip under the caption, and the thumbnails inside it (from its top-left).
        QRectF strip;
        QList<QRectF> thumbnails {};
    };

    explicit PinnedLayout(Inputs inputs, QWidget* parent = nullptr);

    static int focusedIndex(int focusedParticipantIndex, int count);
    static QString caption(int count);
    static Geometry geometry(int count, const QSizeF& area, double bottomInset = 0.0);
    static bool showsSwitch(int count, bool isGroupRoom) { return isGroupRoom || count >= 3; }

    int focused() const { return m_focused; }
    CallClipFrame* focusedTile() const { return m_focusedTile; }
    // In strip order, with the participant index each shows.
    const QList<GroupThumbnailTile*>& thumbnails() const { return m_thumbnails; }
    const QList<int>& thumbnailIndices() const { return m_indices; }
    GlassCircle* switchButton() const { return m_switch; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Inputs m_inputs;
    int m_focused;
    CallClipFrame* m_focusedTile;
    QScrollArea* m_scroll;
    QWidget* m_stripContent;
    QList<GroupThumbnailTile*> m_thumbnails;
    QList<int> m_indices;
    GlassCircle* m_switch = nullptr;
};
