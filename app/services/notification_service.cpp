#include "app/services/notification_service.h"

#include <stdexcept>

QCoro::Task<> NotificationService::init()
{
    // Nothing here schedules notifications, so no time-zone data is loaded for them.
    throw std::invalid_argument("Invalid argument(s): the notification settings have no part for this platform");
    co_return;
}
