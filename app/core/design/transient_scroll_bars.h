#pragma once

#include <QObject>

class QScrollBar;

// Scroll bars as on the phone: out of sight while their list rests, shown while it moves (and a
// moment after) or while the pointer is over them, so no bright bar stands beside every list.
// Installed once on the application; each scroll bar is taken in when it is first polished.
class TransientScrollBars : public QObject {
    Q_OBJECT
public:
    // The bar stays this long after the list last moved.
    static constexpr qint64 kLingerMs = 1000;
    // The dynamic property the style sheet shows a moving bar by.
    static constexpr auto kActiveProperty = "scrolling";

    static void install();
    // Whether bar shows now because its list moved.
    static bool isActive(const QScrollBar* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TransientScrollBars(QObject* parent);
    static void take(QScrollBar* bar);
    static void setActive(QScrollBar* bar, bool active);
};
