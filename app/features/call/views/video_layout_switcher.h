#pragma once

#include "app/features/call/views/video_layout_mode.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AnimationController;
class QGraphicsOpacityEffect;

// Holds the room's current video layout. A layout of another mode cross-fades in over the old
// one; a new layout of the same mode takes its place at once.
class VideoLayoutSwitcher : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kFadeMs = 300;

    explicit VideoLayoutSwitcher(QWidget* parent = nullptr);

    // Shows child (taken over) as the layout for mode.
    void setChild(VideoLayoutMode mode, QWidget* child);

    std::optional<VideoLayoutMode> mode() const { return m_mode; }
    QWidget* child() const { return m_child; }
    // The layout fading out; none when no change is under way.
    QWidget* leaving() const { return m_leaving; }
    // The cross-fade's progress, 0 to 1 (1 when at rest).
    double fade() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyFade();
    void finishFade();

    std::optional<VideoLayoutMode> m_mode;
    QWidget* m_child = nullptr;
    QPointer<QWidget> m_leaving;
    AnimationController* m_fade;
};
