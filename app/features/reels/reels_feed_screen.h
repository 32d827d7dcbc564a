#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class AnimationController;
class ClockTimer;
class ReelsClipPage;
class ReelsFeedController;

// The reels page of the main shell: clips that call partners agreed to share, one full page at a
// time, playing in a loop while the page is shown. Arrow keys, the mouse wheel and a vertical drag
// move one clip; a tap pauses or plays, a double tap likes, a long press (or a right click) opens
// the clip's menu.
class ReelsFeedScreen : public QWidget {
    Q_OBJECT
public:
    // A page move takes this long, eased out.
    static constexpr qint64 kPageMoveMs = 400;
    static constexpr qint64 kLongPressMs = 500;
    // A tap waits this long for a second one: a double tap likes the clip and does not pause it.
    static constexpr qint64 kDoubleTapMs = 300;
    // A drag this far moves one clip.
    static constexpr int kDragThreshold = 60;

    explicit ReelsFeedScreen(bool isActive, QWidget* parent = nullptr);
    ~ReelsFeedScreen() override;

    bool isActive() const;
    // The shell tells the page whether it is the one shown.
    void setActive(bool active);

    ReelsFeedController* controller() const { return m_controller; }
    // What the page shows: "loading", "empty" or "clips".
    QString shownState() const;
    ReelsClipPage* currentPage() const { return m_page; }
    bool isMoving() const;
    // Moves one clip down (+1) or up (-1) with the eased animation; false at an end.
    bool moveBy(int step);
    void showClipMenu(int index);
    // Share: downloads the clip's file and offers to save it.
    QCoro::Task<> shareClip(int index);
    // Where a clip is saved; empty: cancelled. The default asks with the system's save dialog.
    void setSaveLocationChooser(std::function<QString(const QString& suggestedName)> chooser);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // After the current event, while active and shown: the arrow keys come here.
    void requestFocusSoon();
    void render();
    void showPage(int index);
    void layoutPages();
    void loadThumbnail(int index);

    ReelsFeedController* m_controller;
    QWidget* m_empty;
    QWidget* m_spinner;
    QWidget* m_moreSpinner;
    ReelsClipPage* m_page = nullptr;
    QPointer<ReelsClipPage> m_leaving;
    AnimationController* m_motion;
    int m_moveDirection = 0;
    ClockTimer* m_longPress;
    // A single tap's pause, held back while a double tap may still come.
    ClockTimer* m_pendingTap;
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_dragMoved = false;
    bool m_longPressed = false;
    bool m_doubleTapped = false;
    int m_wheel = 0;
    QHash<QString, QImage> m_thumbnails;
    std::function<QString(const QString&)> m_chooseSaveLocation;
};
