#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

// Small helpers for offscreen widget tests.
namespace WidgetTest {

// The descendant of root with this object name (nullptr when there is none).
template <class T = QWidget> T* find(QWidget* root, const QString& objectName)
{
    return root ? root->findChild<T*>(objectName) : nullptr;
}

// The first visible descendant of kind T whose text (for buttons and labels) is text.
QWidget* findByText(QWidget* root, const QString& text);

// Presses and releases the left button in the middle of widget.
void click(QWidget* widget);
// Types text into widget as key presses.
void type(QWidget* widget, const QString& text);

// Runs the event loop until condition holds (real time); false after timeoutMs.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
// Delivers what is posted (queued shows, layout requests), however many rounds nested layouts ask
// for, without waiting: geometry is then final whatever the machine's speed.
void settleLayouts();

// Lays out and paints widget at size into an image.
QImage render(QWidget* widget, const QSize& size);

// The contrast ratio of two opaque colours as the accessibility guidelines define it: 1 (the same
// lightness) to 21 (black on white); text wants 4.5.
double contrastRatio(const QColor& a, const QColor& b);
// Whether two colours differ by at most tolerance in each of red, green and blue (a painted pixel
// against the colour it should have, rounding allowed for).
bool sameColour(const QColor& shown, const QColor& wanted, int tolerance = 1);
// Of the colours in area of image, the one furthest in contrast from background: the ink of the
// text drawn there.
QColor inkIn(const QImage& image, const QRect& area, const QColor& background);
// How sharply neighbouring pixels of area differ in grey, summed: a dimmed copy keeps its share of
// it, a blurred one far less.
qint64 edgeSharpness(const QImage& image, const QRect& area);

} // namespace WidgetTest
