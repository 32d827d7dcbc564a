#pragma once

#include <QCoro/QCoroTask>

class QWidget;

// The dialogs of the Connect tab's search, each over context's navigator.
namespace ConnectHomeDialogs {

// "Community Guidelines": true only on "I Understand"; a tap outside refuses.
QCoro::Task<bool> showGuidelines(QWidget* context);
// "Permissions Required" with "Cancel" and "Open Settings"; not awaited by the search.
QCoro::Task<> showPermissions(QWidget* context);
// "Matchmaking Unavailable" with "OK".
QCoro::Task<> showMatchmakingUnavailable(QWidget* context);
// "Already Searching": true on "Continue Here", false on "Cancel".
QCoro::Task<bool> askAlreadySearching(QWidget* context);
// "Session Expired" with "OK", which a tap outside does not close.
QCoro::Task<> showSessionExpired(QWidget* context);

} // namespace ConnectHomeDialogs
