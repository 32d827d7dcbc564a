#include "host/main_interface.h"

#include "app/core/design/app_theme.h"
#include "host/app_delegate.h"
#include "host/main_window.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QScreen>

MainWindow* loadMainInterface(AppDelegate& delegate)
{
    // The app's style before the menu bar: its overflow button's icon then loads only if shown.
    AppTheme::applyStyle();
    auto* window = new MainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Talvio"));

    // First run: a phone-like portrait frame in the middle of the screen.
    const QSize initial(480, 860);
    QRect frame(QPoint(0, 0), initial);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    window->setGeometry(frame);
    delegate.restoreWindowState(*window);

    window->awakeFromNib();
    return window;
}

void installAppMenu(MainWindow& window)
{
    QMenu* appMenu = window.menuBar()->addMenu(QStringLiteral("&Talvio"));
    QAction* quit = appMenu->addAction(QStringLiteral("&Quit Talvio"));
    quit->setShortcut(QKeySequence::Quit);
    QObject::connect(quit, &QAction::triggered, &window, &QWidget::close);
}
