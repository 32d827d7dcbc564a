/*
 * Runs the preferences sheet and its pickers as one chain. The sheet's result names the picker to
 * open, and the language picker leads back to the sheet, so those two coroutines await each other
 * in turn until the sheet closes with some other result. The tab and the controller can be
 * destroyed during a wait, so QPointers watch them and are tested before the raw pointers are used
 * again. Picks go to the controller, if it still exists, and to the stored preferences in either
 * case.
 */
#include "app/features/connect/home/match_preferences_flow.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/navigation/app_navigator.h"
#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/home/language_picker_screen.h"
#include "app/features/connect/home/match_preferences_sheet.h"
#include "app/features/connect/map/location_map_picker.h"
#include "app/utils/matching_preferences.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QPointer>
#include <QVariantMap>

QCoro::Task<> MatchPreferencesFlow::showPreferencesSheet(QWidget* tab, ConnectHomeController* controller)
{
    // The parameters are plain pointers and would dangle if their objects died during the wait; a
    // QPointer turns null instead.
    QPointer<QWidget> tabGuard(tab);
    QPointer<ConnectHomeController> guard(controller);
    const QVariant next = co_await ConnectSheetFrame::show(
        tab, new MatchPreferencesSheet(controller), QStringLiteral("match_preferences_sheet"));
    // The controller is tested first because tracking needs nothing else. If only the tab has
    // gone, the event is still sent and just the pickers are skipped.
    if (!guard)
        co_return;
    trackSaved(*controller);
    if (!tabGuard)
        co_return;
    // A result that matches neither constant, such as that of the close button, ends the flow
    // here.
    if (next.toString() == QLatin1String(MatchPreferencesSheet::kToLanguage))
        co_await openLanguagePicker(tab, controller);
    else if (next.toString() == QLatin1String(MatchPreferencesSheet::kToLocation))
        openLocationMapPicker(tab, controller);
}

QCoro::Task<> MatchPreferencesFlow::openLanguagePicker(QWidget* tab, ConnectHomeController* controller)
{
    HapticFeedback::lightImpact();
    QPointer<QWidget> tabGuard(tab);
    QPointer<ConnectHomeController> guard(controller);
    // The callback captures the QPointer and not the raw controller, because it runs later, when a
    // row is tapped.
    auto* picker = new LanguagePickerScreen(controller->preferredLanguage(), [guard](const QString& code) {
        if (guard)
            guard->setPreferredLanguage(code);
        MatchingPreferences::instance().savePreferredLanguage(code);
    });
    co_await appNavigator().push(tab, picker);
    // Chosen or not, the sheet comes back with the language as it now stands.
    if (!tabGuard || !guard)
        co_return;
    co_await showPreferencesSheet(tab, controller);
}

void MatchPreferencesFlow::openLocationMapPicker(QWidget* tab, ConnectHomeController* controller)
{
    HapticFeedback::lightImpact();
    QPointer<ConnectHomeController> guard(controller);
    auto* picker = new LocationMapPicker(controller->localLatitude(), controller->localLongitude(),
        controller->localRadiusMiles(),
        [guard](double latitude, double longitude, const QString& placeName, double radiusMiles) {
            // The two calls take their arguments in different orders: setLocalPin wants the
            // coordinates before the name, saveLocalPin the name first.
            if (guard)
                guard->setLocalPin(latitude, longitude, placeName, radiusMiles);
            MatchingPreferences& store = MatchingPreferences::instance();
            store.saveLocalPin(placeName, latitude, longitude);
            store.saveLocalRadiusMiles(radiusMiles);
        });
    // Not awaited: what follows from the map picker happens in its callback, and no sheet has to
    // be reopened.
    appNavigator().push(tab, picker);
}

void MatchPreferencesFlow::trackSaved(const ConnectHomeController& controller)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("gender_preference"), controller.genderPreference());
    properties.insert(QStringLiteral("age_min"), controller.ageMin());
    properties.insert(QStringLiteral("age_max"), controller.ageMax());
    properties.insert(QStringLiteral("language"), controller.preferredLanguage());
    properties.insert(QStringLiteral("local_mode"), controller.isLocalMode());
    // Reports only whether there is an intention text, not the words themselves.
    properties.insert(QStringLiteral("has_intention_text"), !controller.intentionText().isEmpty());
    MixpanelAnalyticsService::instance().track(QStringLiteral("match_preferences_saved"), properties);
}
