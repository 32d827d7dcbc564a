#include "host/app_delegate.h"

#include "app/core/async/exit_guard.h"
#include "host/plugins/private_files.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

void AppDelegate::install(QApplication& application)
{
    application.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    // The program ends with its last window: a call or a search still open leaves it now, while
    // the window and its screens are still there.
    if (applicationShouldTerminateAfterLastWindowClosed() && !m_quitAnnounced) {
        m_quitAnnounced = connect(
            &application, &QGuiApplication::lastWindowClosed, this, [] { ExitGuard::instance().announceQuit(); });
    }
}

QString AppDelegate::stateFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/window-state");
}

bool AppDelegate::restoreWindowState(QWidget& window)
{
    window.installEventFilter(this);
    if (!applicationSupportsSecureRestorableState())
        return false;
    QFile file(stateFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return window.restoreGeometry(file.readAll());
}

void AppDelegate::saveWindowState(const QWidget& window) const
{
    const QString path = stateFilePath();
    PrivateFiles::ensureFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !PrivateFiles::restrict(file))
        return;
    file.write(window.saveGeometry());
    file.commit();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched->isWidgetType())
        saveWindowState(*static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}
