#pragma once

#include <QObject>
#include <QStringList>

// Counts the screens that want the app's keyboard shortcuts suspended (a call in progress), so
// that keys typed there do not drive the signed-in shell. Suspensions nest: each needs its resume.
class KeyboardShortcutManager : public QObject {
    Q_OBJECT
public:
    static KeyboardShortcutManager& instance();

    // One suspension more, or one fewer (never below none), for the owner "video_room".
    void suspendShortcuts();
    void resumeShortcuts();

    int count() const { return m_count; }
    bool shortcutsSuspended() const { return m_count > 0; }
    const QStringList& owners() const { return m_owners; }

signals:
    void countChanged(int count);

private:
    KeyboardShortcutManager() = default;

    int m_count = 0;
    QStringList m_owners;
};
