#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QPainter;
class QRectF;

// The round badge at the top of a call dialog: a tinted disc with an icon painted in its middle.
class CallModalBadge : public QWidget {
    Q_OBJECT
public:
    using IconPainter = std::function<void(QPainter&, const QRectF&)>;

    CallModalBadge(QColor fill, IconPainter paintIcon, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    IconPainter m_paintIcon;
};
