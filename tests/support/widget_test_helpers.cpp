#include "tests/support/widget_test_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace WidgetTest {

QWidget* findByText(QWidget* root, const QString& text)
{
    if (!root)
        return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->text() == text)
            return w;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->text() == text)
            return w;
        if (w->property("text").toString() == text)
            return w;
    }
    return nullptr;
}

void click(QWidget* widget)
{
    if (!widget)
        return;
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void type(QWidget* widget, const QString& text)
{
    if (!widget)
        return;
    widget->setFocus();
    QTest::keyClicks(widget, text);
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

void settleLayouts()
{
    // A layout shows the widgets added to it through a queued call, and activating a layout sets
    // its children's geometry, which posts their layouts' requests: a few rounds of what is posted.
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents();
}

QImage render(QWidget* widget, const QSize& size)
{
    widget->resize(size);
    widget->ensurePolished();
    if (widget->layout())
        widget->layout()->activate();
    QCoreApplication::processEvents();
    return widget->grab().toImage();
}

} // namespace WidgetTest

namespace {

double relativeLuminance(const QColor& colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

} // namespace

namespace WidgetTest {

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor inkIn(const QImage& image, const QRect& area, const QColor& background)
{
    QColor ink = background;
    double best = 1.0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            const double ratio = contrastRatio(seen, background);
            if (ratio > best) {
                best = ratio;
                ink = seen;
            }
        }
    }
    return ink;
}

bool sameColour(const QColor& shown, const QColor& wanted, int tolerance)
{
    return std::abs(shown.red() - wanted.red()) <= tolerance && std::abs(shown.green() - wanted.green()) <= tolerance
        && std::abs(shown.blue() - wanted.blue()) <= tolerance;
}

qint64 edgeSharpness(const QImage& image, const QRect& area)
{
    qint64 sum = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left() + 1; x <= inside.right(); ++x)
            sum += std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y)));
    }
    return sum;
}

} // namespace WidgetTest
