#pragma once

#include <QWidget>

#include <optional>

class AnimationController;
class ConnectHomeController;

// The wheel of the three intentions with its up and down arrows: cards at a fixed extent that
// snap to the middle, shrink and fade away from it, scroll by drag, mouse wheel, keys (through
// the controller) and arrows in 350 ms ease-out-cubic moves. The card in the middle is the
// selected one: a tap on it chooses the intention; a tap on another only brings it to the middle.
class IntentionWheel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItemExtent = 86;
    static constexpr int kViewportHeight = 280;
    // The least the wheel shrinks to in a short window: the middle card and a glimpse of each
    // neighbour.
    static constexpr int kMinViewportHeight = 130;
    static constexpr int kArrowHeight = 32;
    static constexpr qint64 kMoveMs = 350;
    static constexpr qint64 kArrowFadeMs = 200;
    static constexpr double kArrowDimmed = 0.15;
    static constexpr double kArrowShown = 0.7;

    explicit IntentionWheel(ConnectHomeController* controller, QWidget* parent = nullptr);
    ~IntentionWheel() override;

    // How far the wheel has turned, in pixels from the first card.
    double offset() const { return m_offset; }
    int centredIndex() const;
    bool isMoving() const;
    // Turns the wheel to index (350 ms).
    void animateTo(int index);
    // The arrows' current opacities.
    double upArrowOpacity() const;
    double downArrowOpacity() const;
    // The rectangle a card is drawn in now, and the arrows' tap areas.
    QRectF cardRect(int index) const;
    QRect upArrowRect() const;
    QRect downArrowRect() const;

    QSize sizeHint() const override;
    // The height of the turning part (280 unless a short window asks for less, never below 130).
    int viewportHeight() const { return m_viewportHeight; }
    void setViewportHeight(int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void setOffset(double offset);
    void syncFromController();
    void fadeArrows();
    void tapAt(QPointF position);
    void paintCard(QPainter& painter, int index) const;
    void paintArrow(QPainter& painter, const QRect& area, bool up, double opacity) const;

    ConnectHomeController* m_controller;
    AnimationController* m_move;
    AnimationController* m_upFade;
    AnimationController* m_downFade;
    double m_offset = 0;
    double m_moveFrom = 0;
    int m_moveTarget = 0;
    int m_reportedIndex = 0;
    bool m_reporting = false;
    std::optional<QPointF> m_pressAt;
    double m_pressOffset = 0;
    bool m_dragging = false;
    int m_wheelDelta = 0;
    int m_viewportHeight = kViewportHeight;
};
