#pragma once

#include "packages/design_system/foundation/box_shadow.h"

#include <QColor>
#include <QList>
#include <QMargins>
#include <QWidget>

#include <optional>

// A translucent rounded panel that holds a child: the fill, a hairline white border and a soft
// shadow. The blur sigma is kept for the look of other platforms; at 0 (this build) nothing
// behind is blurred.
class GlassContainer : public QWidget {
    Q_OBJECT
public:
    struct Look {
        double borderRadius = 0.0;
        std::optional<double> blurSigma {};
        std::optional<QColor> color {};
        QMargins margin {};
        // Absent: the standard shadow; an empty list: none.
        std::optional<QList<BoxShadow>> boxShadow {};
    };

    GlassContainer(QWidget* child, const Look& look, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    QColor color() const;
    double blurSigma() const;
    QList<BoxShadow> shadows() const;

    // Paints the glass of a panel into box, for views that draw their glass themselves.
    static void paintGlass(QPainter& painter, const QRectF& box, double radius, const QColor& fill,
        const QList<BoxShadow>& shadows, bool border = true);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_child;
    Look m_look;
};
