#pragma once

#include <QCoro/QCoroTask>

// Stands for the advertising SDK, which this app never starts: both operations do nothing.
class MetaSdkService {
public:
    static MetaSdkService& instance();

    QCoro::Task<> initialize();
    QCoro::Task<> setAdvertiserTracking(bool enabled);

private:
    MetaSdkService() = default;
};
