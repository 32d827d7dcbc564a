#pragma once

#include <QPointer>
#include <QWidget>

class AnimationController;

// Holds a side panel over the shell: a black veil at 54 % that closes it on a tap, the panel
// sliding in from the left over 300 ms (ease-out cubic) and out over 250 ms, and a drag that
// closes it once the pointer is more than 80 pixels left of where the drag began. The panel does
// not follow the pointer; only the travel counts. It deletes itself once it has slid out.
// Like a screen pushed above the shell it holds the keyboard while open (its first text field,
// else the panel), and gives it back where it was when it closes.
class SwipeableDismissDrawer : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kOpenMs = 300;
    static constexpr qint64 kCloseMs = 250;
    static constexpr double kDismissTravel = 80.0;

    // panel: the drawer's content, taken over; widthShare of the host's width.
    SwipeableDismissDrawer(QWidget* panel, double widthShare, QWidget* host);
    ~SwipeableDismissDrawer() override;

    QWidget* panel() const { return m_panel; }
    bool isClosing() const { return m_closing; }
    void close();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPanel();
    bool isInside(QObject* object) const;
    void giveFocusBack();

    QWidget* m_panel;
    double m_widthShare;
    AnimationController* m_slide;
    // Where the keyboard was when the drawer opened.
    QPointer<QWidget> m_coveredFocus;
    bool m_closing = false;
    bool m_dragging = false;
    double m_dragStartX = 0.0;
};
