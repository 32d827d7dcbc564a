#pragma once

#include "app/services/connect/matchmaking_service.h"

#include <QMetaType>
#include <QPointer>
#include <QString>

// What a call room hands the app's requeue route when it leaves its call to search again: the
// waiting screen opens on the queue that service has already joined (and takes the service over).
// A named route, so the rooms need not know the waiting screen that opens them.
struct MatchmakingRequeue {
    static constexpr auto kRoute = "/matchmaking/requeue";

    QString token;
    // The waiting screen tells the user the partner never came.
    bool showRequeueMessage = false;
    QPointer<MatchmakingService> service;
};

Q_DECLARE_METATYPE(MatchmakingRequeue)
