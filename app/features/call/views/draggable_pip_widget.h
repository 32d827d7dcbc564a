#pragma once

#include "app/features/call/views/pip_corner.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

class AnimationController;
class DraggablePiPController;

// The small floating video window of a call. It lives in its parent (the video area), rests 8
// pixels inside one of the top corners, and can be dragged, flung, pinched (two fingers on a touch
// screen, or a touchpad pinch), grown and shrunk with a double-click or P, and dragged after a
// long press; it always comes to rest in a corner and reports the corner it settles in.
class DraggablePiPWidget : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        double width = 140.0;
        double height = 186.0;
        std::function<void()> onTap {};
        DraggablePiPController* controller = nullptr;
        std::function<void(PiPCorner)> onCornerChanged {};
    };

    static constexpr double kEdgeMargin = 8.0;
    static constexpr double kLargeFactor = 1.43;
    static constexpr double kFlingSpeed = 1.5; // pixels per millisecond
    static constexpr double kRotationLimitDegrees = 5.0;
    static constexpr qint64 kSnapMs = 350;
    static constexpr qint64 kDoubleTapMs = 300;
    static constexpr qint64 kLongPressMs = 500;

    // child fills the window; the window takes it over. parent is the container.
    DraggablePiPWidget(QWidget* child, Inputs inputs, QWidget* parent);
    ~DraggablePiPWidget() override;

    // The owner may hand a new controller on a rebuild.
    void setController(DraggablePiPController* controller);

    PiPCorner currentCorner() const { return m_currentCorner; }
    QPointF position() const { return m_position; }
    QSizeF currentSize() const { return m_size; }
    bool isLarge() const { return m_isLarge; }
    bool isDragging() const { return m_isDragging; }
    bool isPressed() const { return m_isPressed; }
    // Where the window is drawn, in the container: the clamped position at the current size.
    QRectF frameRect() const;

    // The pinch, from whatever gesture source: the scale since its start and the turn of the
    // fingers in radians.
    void pinchStart();
    void pinchUpdate(double scale, double rotationRadians);
    void pinchEnd();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSizeF containerSize() const;
    QPointF cornerPosition(PiPCorner corner) const;
    QPointF clampPosition(const QPointF& position, const QSizeF& size) const;
    void initializePosition();
    void trackContainer();
    void applyGeometry();

    void pointerDown(const QPointF& global);
    void pointerMove(const QPointF& global);
    void pointerUp(const QPointF& global);
    void panStart();
    void panUpdate(const QPointF& delta);
    void panEnd(const QPointF& velocity);
    void snapToNearestEdge();
    void snapToCorner(PiPCorner corner);
    void animateTo(const QPointF& target);
    void handleSwipe(const QPointF& velocity);
    void toggleSize();
    void animateSizeTo(const QSizeF& target);
    void notifyCornerChanged();
    void attachController();
    void cancelPending();

    QWidget* m_child;
    Inputs m_inputs;
    QPointF m_position;
    QSizeF m_size;
    QSizeF m_smallSize;
    QSizeF m_largeSize;
    PiPCorner m_currentCorner = PiPCorner::topRight;
    bool m_isLarge = false;
    std::optional<QSizeF> m_containerSize;
    bool m_isDragging = false;
    bool m_isPressed = false;
    bool m_longPressDrag = false;
    bool m_releaseEndsDoubleClick = false;
    std::optional<PiPCorner> m_snapWhenLaidOut;
    // The pan.
    std::optional<QPointF> m_dragStartPosition;
    std::optional<qint64> m_dragStartTime;
    bool m_isTrackingSwipe = false;
    QPointF m_pressGlobal;
    QPointF m_lastGlobal;
    qint64 m_lastMoveTime = 0;
    QPointF m_velocity;
    // The pinch.
    std::optional<QSizeF> m_scaleStartSize;
    bool m_isScaling = false;
    double m_touchpadScale = 1.0;
    qreal m_touchStartDistance = 0.0;
    qreal m_touchStartAngle = 0.0;
    // Animations.
    AnimationController* m_snap;
    QPointF m_snapFrom;
    QPointF m_snapTo;
    bool m_hasSnap = false;
    AnimationController* m_resize;
    QSizeF m_resizeFrom;
    QSizeF m_resizeTo;
    bool m_hasResize = false;
    AnimationController* m_press;
    quint64 m_tapTimer = 0;
    quint64 m_longPressTimer = 0;
};
