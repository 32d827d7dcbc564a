#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class AnimationController;
class QShortcut;

// A screen body with an end drawer: a panel that slides in over the body from the trailing edge
// (the right, or the left in a right-to-left language) above a dimming scrim. A tap on the scrim
// or Escape closes it; so does the panel itself, through of(). Where dragging is enabled, a drag
// from the trailing edge inwards pulls the panel out with the pointer. The panel is built anew on
// every opening and deleted once it has slid out.
class DrawerScaffold : public QWidget {
    Q_OBJECT
public:
    using DrawerBuilder = std::function<QWidget*()>;

    static constexpr qint64 kSlideDurationMs = 250;
    // The panel's width; at most the body's width less 56.
    static constexpr int kDrawerWidth = 304;
    // The strip along the trailing edge where a drag can start, and the speed (pixels per second)
    // of a flick that opens or closes the panel whatever its position.
    static constexpr int kEdgeDragWidth = 20;
    static constexpr double kFlingVelocity = 365.0;
    // A widget marked with this property keeps its horizontal drags from the pages around it.
    static constexpr auto kOwnsHorizontalDrag = "ownsHorizontalDrag";

    DrawerScaffold(QWidget* body, DrawerBuilder endDrawer, QWidget* parent = nullptr);
    ~DrawerScaffold() override;

    // The scaffold at or above context, or none.
    static DrawerScaffold* of(const QWidget* context);

    QWidget* body() const { return m_body; }
    // The panel while it is open or sliding; none when closed.
    QWidget* endDrawer() const { return m_drawer; }
    // Open, or sliding in.
    bool isEndDrawerOpen() const;

    void openEndDrawer();
    void closeEndDrawer();
    // Whether a drag from the trailing edge may open the panel (off at first).
    void setDragEnabled(bool enabled);
    bool isDragEnabled() const { return m_dragEnabled; }

    // The edge drag, in this scaffold's coordinates, with times in milliseconds.
    void beginEdgeDrag(double x, qint64 atMs);
    void updateEdgeDrag(double x, qint64 atMs);
    void endEdgeDrag();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutDrawer();
    void layoutEdge();
    void onSlideFinished();
    // Builds the panel and shows it with the scrim, at the slide's current value.
    bool showDrawer();
    int drawerWidth() const;

    QWidget* m_body;
    DrawerBuilder m_buildEndDrawer;
    QWidget* m_scrim;
    QWidget* m_edge;
    QShortcut* m_escape;
    QPointer<QWidget> m_drawer;
    AnimationController* m_slide;
    bool m_dragEnabled = false;
    bool m_dragging = false;
    bool m_linearSlide = false;
    double m_dragStartX = 0.0;
    double m_dragStartValue = 0.0;
    double m_lastDragX = 0.0;
    qint64 m_lastDragMs = 0;
    double m_dragVelocity = 0.0;
};
