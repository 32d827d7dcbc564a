#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class AnimationController;

// A screen body with an end drawer: a panel that slides in over the body from the trailing edge
// (the right, or the left in a right-to-left language) above a dimming scrim. A tap on the scrim
// or Escape closes it; so does the panel itself, through of(). The panel is built anew on every
// opening and deleted once it has slid out.
class DrawerScaffold : public QWidget {
    Q_OBJECT
public:
    using DrawerBuilder = std::function<QWidget*()>;

    static constexpr qint64 kSlideDurationMs = 250;
    // The panel's width; at most the body's width less 56.
    static constexpr int kDrawerWidth = 304;

    DrawerScaffold(QWidget* body, DrawerBuilder endDrawer, QWidget* parent = nullptr);
    ~DrawerScaffold() override;

    // The scaffold at or above context, or none.
    static DrawerScaffold* of(const QWidget* context);

    QWidget* body() const { return m_body; }
    // The panel while it is open or sliding; none when closed.
    QWidget* endDrawer() const { return m_drawer; }
    // Open, or sliding in.
    bool isEndDrawerOpen() const;

    void openEndDrawer();
    void closeEndDrawer();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutDrawer();
    void onSlideFinished();

    QWidget* m_body;
    DrawerBuilder m_buildEndDrawer;
    QWidget* m_scrim;
    QPointer<QWidget> m_drawer;
    AnimationController* m_slide;
};
