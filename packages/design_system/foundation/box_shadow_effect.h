#pragma once

#include "packages/design_system/foundation/box_shadow.h"

#include <QGraphicsEffect>
#include <QMargins>

// Draws box shadows under a widget with rounded corners, outside its own rectangle, without
// taking space in the layout.
class BoxShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    BoxShadowEffect(QList<BoxShadow> shadows, double cornerRadius, QObject* parent = nullptr);

    const QList<BoxShadow>& shadows() const { return m_shadows; }
    double cornerRadius() const { return m_cornerRadius; }
    // Casts the shadows of the box inset by margins within the widget (a widget whose margin is
    // its own).
    void setBoxMargins(const QMargins& margins);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QList<BoxShadow> m_shadows;
    double m_cornerRadius;
    QMargins m_boxMargins;
};
