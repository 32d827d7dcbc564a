#pragma once

#include <QCoro/QCoroTask>

class ConnectHomeController;
class QWidget;

// How the Connect tab opens its match preferences: the sheet, then the picker the sheet led to.
// Whenever the sheet closes, "match_preferences_saved" reports the tab's filters as they stand.
// After the language picker the sheet opens again; after the map picker it does not.
class MatchPreferencesFlow {
public:
    static QCoro::Task<> showPreferencesSheet(QWidget* tab, ConnectHomeController* controller);
    static QCoro::Task<> openLanguagePicker(QWidget* tab, ConnectHomeController* controller);
    static void openLocationMapPicker(QWidget* tab, ConnectHomeController* controller);
    static void trackSaved(const ConnectHomeController& controller);
};
