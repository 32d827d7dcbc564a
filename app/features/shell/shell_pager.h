#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class AnimationController;
class QMouseEvent;

// The shell's five pages side by side. A page is built the first time it comes into view; only
// the pages that show (one at rest, two during a swipe) are visible, so hidden pages are neither
// laid out nor painted. A horizontal drag or a sideways trackpad scroll moves the pages with the
// pointer and settles on the nearest page (or the next one after a quick flick); a drag that
// starts on the 20-wide strip along the left edge and leaves it quickly to the right opens the
// sessions drawer instead. The strip runs along the shell's whole height: over the widget given to
// extendEdgeStripOver (the header above the pages) as well.
class ShellPager : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageCount = 5;
    static constexpr double kEdgeStripWidth = 20.0;
    // Pixels per second to the right that open the drawer from the edge strip.
    static constexpr double kEdgeSwipeVelocity = 200.0;
    // Movement before a press becomes a drag of the pages.
    static constexpr double kDragSlop = 12.0;
    static constexpr qint64 kSettleMs = 300;
    static constexpr qint64 kAnimatedMoveMs = 350;

    using PageFactory = std::function<QWidget*(int index)>;

    ShellPager(PageFactory factory, int initialPage, QWidget* parent = nullptr);
    ~ShellPager() override;

    // The page (built or not yet) and the fractional position of the pages (0 to 4).
    QWidget* page(int index) const { return m_pages[static_cast<size_t>(index)]; }
    double position() const { return m_position; }
    int currentPage() const { return m_current; }

    // Moves to index: at once, or over 350 ms easing in and out.
    void jumpToPage(int index);
    void animateToPage(int index);
    // Drops the page at index and builds it again the next time it shows (now, when it does).
    void rebuildPage(int index);
    // The edge strip also lies over widget's left edge; a drag there moves no page.
    void extendEdgeStripOver(QWidget* widget) { m_edgeAlso = widget; }

signals:
    // The pages moved (drag, settle or animation).
    void positionChanged(double position);
    // A drag came to rest on page.
    void pageSettled(int page);
    void edgeSwipe();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void setPosition(double position);
    void layoutPages();
    // A page no longer shown keeps no keyboard focus: the pager takes it from every page but keep
    // (-1: from all), so what is typed next reaches the shell's keys, not a field out of sight.
    void takeFocusFromPages(int keep);
    QWidget* ensurePage(int index);
    void settle(double velocity);
    void runTo(int index, qint64 durationMs, bool fromDrag);
    static bool isInside(const QWidget* container, QObject* object);
    // True when event is the one last seen, travelling on to a parent of its first receiver.
    // The press fell on a widget that keeps its horizontal drags (an end drawer or its edge).
    bool ownsItsDrag(QObject* object) const;
    bool isRedelivery(const QMouseEvent* event);

    PageFactory m_factory;
    std::array<QPointer<QWidget>, kPageCount> m_pages;
    QPointer<QWidget> m_edgeAlso;
    double m_position;
    int m_current;
    AnimationController* m_motion;
    double m_motionFrom = 0.0;
    double m_motionTo = 0.0;
    bool m_motionFromDrag = false;

    int m_lastEventType = 0;
    quint64 m_lastEventTimestamp = 0;
    QPointF m_lastEventGlobalPos;
    // The press being followed.
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_fromEdge = false;
    QPointF m_pressPos;
    double m_pressPosition = 0.0;
    QPointF m_lastPos;
    qint64 m_lastMs = 0;
    double m_velocity = 0.0;
    double m_wheelOffset = 0.0;
    QPointer<QObject> m_wheelSettle;
};
