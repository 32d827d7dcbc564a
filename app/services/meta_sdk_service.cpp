#include "app/services/meta_sdk_service.h"

MetaSdkService& MetaSdkService::instance()
{
    static MetaSdkService service;
    return service;
}

QCoro::Task<> MetaSdkService::initialize()
{
    co_return;
}

QCoro::Task<> MetaSdkService::setAdvertiserTracking(bool)
{
    co_return;
}
