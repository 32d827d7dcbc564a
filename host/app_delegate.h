#pragma once

#include <QObject>

class QApplication;
class QWidget;

// The application's two answers: closing the last window ends the program, and the window's
// state is restored from the previous run.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);

    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    bool applicationSupportsSecureRestorableState() const { return true; }

    // Applies the answers to the application.
    void install(QApplication& application);

    // Puts window back where the previous run left it (false when there is nothing to restore),
    // and saves its state again when it closes.
    bool restoreWindowState(QWidget& window);
    void saveWindowState(const QWidget& window) const;

    static QString stateFilePath();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMetaObject::Connection m_quitAnnounced;
};
