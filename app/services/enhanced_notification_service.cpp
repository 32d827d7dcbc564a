#include "app/services/enhanced_notification_service.h"

#include <QDebug>

EnhancedNotificationService& EnhancedNotificationService::instance()
{
    static EnhancedNotificationService service;
    return service;
}

QCoro::Task<> EnhancedNotificationService::initialize()
{
    qDebug() << "🔔 [EnhancedNotificationService] Push notifications are not set up in this build";
    co_return;
}

QCoro::Task<> EnhancedNotificationService::initializeFirebaseMessaging()
{
    co_return;
}

QCoro::Task<std::optional<bool>> EnhancedNotificationService::requestPermissions()
{
    co_return false;
}
