#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QPainter;

// A frame that holds one view filling it, clipped to a corner radius, with an optional border and
// anything else painted over the view (a name, a shade). What is painted over takes no clicks.
class CallClipFrame : public QWidget {
    Q_OBJECT
public:
    struct Look {
        double radius = 0.0;
        QColor border {};
        double borderWidth = 0.0;
        // Painted above the view, in the frame's coordinates.
        std::function<void(QPainter&, const QRectF&)> paintOver {};
    };

    CallClipFrame(QWidget* content, Look look, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    const Look& look() const { return m_look; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content;
    QWidget* m_over;
    Look m_look;
};
