#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Frosted glass for widgets: a blurred copy of what lies behind a widget in its window, taken
// when the widget is shown, moved or resized (a live backdrop filter has no counterpart in
// raster widgets, so the copy stands in for it). Only the part of the widget that shows in its
// window has a backdrop: a widget below the fold of a scrolling page takes its copy when it is
// scrolled into view, never from beyond the window's edge (where nothing is painted but the
// window's own light background).
class BackdropBlur : public QObject {
    Q_OBJECT
public:
    BackdropBlur(QWidget* target, double sigma);

    // The blurred backdrop of the target's rectangle (null until first taken); transparent where
    // the target did not show when it was taken.
    const QImage& image() const { return m_image; }
    // The part of the target (in its own coordinates) that the image covers.
    QRect covered() const { return m_covered; }
    // Takes the backdrop again now.
    void refresh();

    // What lies behind rect (in target's coordinates): the window's and each ancestor's own
    // painting and every sibling stacked below the target or one of its ancestors.
    static QImage grabBehind(QWidget* target, const QRect& rect);
    // The part of target that shows in its window: inside every ancestor, and inside the window.
    static QRect shownPart(const QWidget* target);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();
    // Follows the moves of every ancestor up to the window (a scrolled page moves its content).
    void watchAncestors();

    QWidget* m_target;
    double m_sigma;
    QImage m_image;
    QRect m_covered;
    bool m_pending = false;
    QList<QPointer<QWidget>> m_ancestors;
};
