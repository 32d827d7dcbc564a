#pragma once

#include "app/features/notifications/notification_settings_controller.h"

#include <QList>
#include <QWidget>

#include <optional>
#include <utility>

class CScaffoldSheet;
class CSwitchListItem;
class QVBoxLayout;

// The notification settings page: the main switch, the three kinds of notification while it is
// on, the reasons to switch it on while it is off, and (in development builds, with a token)
// the device token for testing pushes.
class NotificationSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationSettingsScreen(QWidget* parent = nullptr);
    // request answers the permission question in place of the push service's.
    explicit NotificationSettingsScreen(
        NotificationSettingsController::PermissionRequest request, QWidget* parent = nullptr);

    NotificationSettingsController* controller() const { return m_controller; }
    CScaffoldSheet* sheet() const { return m_sheet; }

private:
    // Updates the switches in place (so they glide), and lays the page out again only when what
    // it shows changes.
    void refresh();
    void rebuild();
    QWidget* buildMainCard();
    QWidget* buildTopics();
    QWidget* buildDeveloperSection();
    QWidget* buildReasonsCard();
    void showTokenDialog();

    NotificationSettingsController* m_controller;
    CScaffoldSheet* m_sheet;
    QWidget* m_body;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    CSwitchListItem* m_mainSwitch = nullptr;
    QList<CSwitchListItem*> m_topicSwitches;
    std::optional<std::pair<bool, bool>> m_shown; // enabled, token row
};
