#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>

class AnimationController;
class QPainter;
class QPainterPath;
class QWidget;

// The touch feedback of tappable surfaces: a faint hover highlight and an ink splash that grows
// from the press point and fades when released. It watches its owner's pointer events; the
// owner paints it, clipped to its shape, in its paintEvent.
class InkResponse : public QObject {
    Q_OBJECT
public:
    explicit InkResponse(QWidget* owner, const QColor& color = QColor(0, 0, 0));

    void setColor(const QColor& color) { m_color = color; }
    void paint(QPainter& painter, const QPainterPath& clip) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_owner;
    QColor m_color;
    bool m_hovered = false;
    QPointF m_origin;
    AnimationController* m_grow;
    AnimationController* m_fade;
};
