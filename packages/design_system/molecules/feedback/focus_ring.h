#pragma once

#include <QPointer>
#include <QWidget>

// The ring around the control that holds the keyboard focus, drawn on the window's overlay layer
// above everything, whatever the control paints itself. It shows while the keyboard is in use
// (from a key press to the next click), like a browser's :focus-visible, and never around a text
// field, whose caret already shows where typing goes.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    static constexpr double kLineWidth = 2.0;
    static constexpr double kGap = 2.0;
    static constexpr double kMaxRadius = 28.0;

    // Starts following the focus in every window of the application; once is enough.
    static void install();
    // The ring of the window that holds context, if one was made.
    static FocusRing* of(QWidget* context);
    // A whole page or sheet that holds the focus only so its keys reach it gets no ring: a ring
    // around everything shows nothing.
    static void setRingless(QWidget* widget);

    // The control the ring is drawn around; none while nothing of the window has the focus.
    QWidget* target() const { return m_target; }
    // Whether the ring is on screen now.
    bool isShown() const;
    // Where the ring lies, in the window's coordinates.
    QRectF ringRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Follows the focus and the keyboard across the application.
    class Tracker;

    explicit FocusRing(QWidget* layer);
    void setTarget(QWidget* target);
    // Watches the target and its ancestors for moves, so the ring moves with it.
    void follow(bool on);
    void refresh();
    // The part of the window where the target can be seen, widened by the ring.
    QRect clipRect() const;

    QPointer<QWidget> m_target;
    QList<QPointer<QWidget>> m_followed;
    QRect m_painted;
};
