#pragma once

#include <QWidget>

#include <functional>

class PluginRegistry;
class QStackedLayout;

// The surface the host gives the app: the window's content and the plugin registry. Like an
// engine, it runs the app's entry point on the event loop's next turn, so the host finishes
// setting up the window and registering plugins first.
class AppView : public QWidget {
    Q_OBJECT
public:
    using EntryPoint = std::function<void(AppView&)>;

    explicit AppView(QWidget* parent = nullptr);
    ~AppView() override;

    PluginRegistry& pluginRegistry();

    // Shows widget as the app's root view; the view owns it.
    void setRootWidget(QWidget* widget);
    QWidget* rootWidget() const;

    // The window decides its own minimum size; the app's content never widens it.
    QSize minimumSizeHint() const override { return { 0, 0 }; }

    // Runs work on a later turn of the event loop, once the view's shown window has drawn its
    // next frame: for start-up work, the first (on the next turn when the window is not shown;
    // after kFirstFrameWaitMs at the latest).
    void afterFirstFrame(std::function<void()> work);
    static constexpr int kFirstFrameWaitMs = 1000;

    // Replaces the entry point of views created afterwards (tests).
    static void setEntryPoint(EntryPoint entryPoint);

signals:
    void started();

private:
    QStackedLayout* m_layout = nullptr;
    QWidget* m_root = nullptr;
};
