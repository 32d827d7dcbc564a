#pragma once

#include <QImage>
#include <QObject>
#include <QRect>

class QWidget;

// Frosted glass for widgets: a blurred copy of what lies behind a widget in its window, taken
// when the widget is shown, moved or resized (a live backdrop filter has no counterpart in
// raster widgets, so the copy stands in for it).
class BackdropBlur : public QObject {
    Q_OBJECT
public:
    BackdropBlur(QWidget* target, double sigma);

    // The blurred backdrop of the target's whole rectangle (null until first taken).
    const QImage& image() const { return m_image; }
    // Takes the backdrop again now.
    void refresh();

    // What lies behind rect (in target's coordinates): the window's and each ancestor's own
    // painting and every sibling stacked below the target or one of its ancestors.
    static QImage grabBehind(QWidget* target, const QRect& rect);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();

    QWidget* m_target;
    double m_sigma;
    QImage m_image;
    bool m_pending = false;
};
