#include "host/main_window.h"

#include "app/main/app_view.h"
#include "host/plugins/generated_plugin_registrant.h"

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
}

void MainWindow::awakeFromNib()
{
    auto* view = new AppView;
    const QRect frame = geometry();
    setCentralWidget(view);
    // Installing the content must not move or resize the window.
    setGeometry(frame);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    m_appView = view;
    // Same turn of the event loop as the view's creation: the app's entry point runs later, so
    // every plugin is in place before the app's first call.
    RegisterGeneratedPlugins(view->pluginRegistry());
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}
