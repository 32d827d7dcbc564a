#pragma once

#include "app/features/call/debug/debug_menu_callbacks.h"
#include "app/features/call/in_call/in_call_sheet.h"

#include <QList>

#include <optional>

class QAbstractButton;

// The call rooms' developer sheet: sections of full-width grey buttons under "🛠 Debug Menu",
// the status line at the end. A button closes the sheet first, then does its work. It exists
// only in development builds: it hands out free time and unlimited calls.
class DebugMenu : public InCallSheet {
    Q_OBJECT
public:
    struct Button {
        QString label;
        std::function<void()> action;
    };
    struct Section {
        QString title;
        QList<Button> buttons {};
    };

    // Whether the menu and the timer pill's gestures exist in this build.
    static bool isAvailable();
    // Tests look at a production build's rooms with false; none restores the build's answer.
    static void setAvailableForTesting(std::optional<bool> available);

    // The native room's sections, each button calling its callback with its argument.
    static QList<Section> sections(const DebugMenuCallbacks& callbacks);
    // Opens the native room's menu over context; none where there is nowhere to show it.
    static DebugMenu* show(QWidget* context, const DebugMenuCallbacks& callbacks);
    // Opens a menu of these sections; subtitle is a grey line under the title when not empty;
    // sized to a share of the screen when draggable, else to its content.
    static DebugMenu* showSections(QWidget* context, const QList<Section>& sections, const QString& subtitle,
        const QString& statusText, bool draggable);

    DebugMenu(const QList<Section>& sections, const QString& subtitle, const QString& statusText, bool draggable,
        QWidget* parent = nullptr);

    QStringList sectionTitles() const { return m_titles; }
    QStringList labels() const;
    QAbstractButton* button(const QString& label) const;
    QString statusText() const { return m_status; }

signals:
    // A button was pressed: the one who opened the sheet closes it, then calls action.
    void chosen(std::function<void()> action);

private:
    QStringList m_titles;
    QList<QAbstractButton*> m_buttons;
    QString m_status;
};
