#pragma once

#include "app/platform/permission_handler_plugin.h"
#include "app/platform/platform_exception.h"

// The platform's permission service for tests: statuses the test sets, a request answered from a
// script, and statuses that change a while after the request (as a platform may report them).
class FakePermissionHandler final : public PermissionHandlerPlugin {
    Q_OBJECT
public:
    explicit FakePermissionHandler(QObject* parent = nullptr)
        : PermissionHandlerPlugin(QString::fromLatin1(kChannel), parent)
    {
    }

    QMap<AppPermission, PermissionStatus> statuses { { AppPermission::camera, PermissionStatus::denied },
        { AppPermission::microphone, PermissionStatus::denied } };
    // The request's answer; the statuses become statusesAfterRequest once it is given.
    QMap<AppPermission, PermissionStatus> answer;
    std::optional<QMap<AppPermission, PermissionStatus>> statusesAfterRequest;
    bool fails = false;
    int statusReads = 0;
    int requests = 0;
    int settingsOpened = 0;

    QCoro::Task<PermissionStatus> status(AppPermission permission) override
    {
        ++statusReads;
        if (fails)
            throw PlatformException(QStringLiteral("unavailable"), QStringLiteral("permission service down"));
        co_return statuses.value(permission, PermissionStatus::denied);
    }

    QCoro::Task<QMap<AppPermission, PermissionStatus>> request(QList<AppPermission>) override
    {
        ++requests;
        if (statusesAfterRequest)
            statuses = *statusesAfterRequest;
        co_return answer;
    }

    QCoro::Task<bool> openAppSettings() override
    {
        ++settingsOpened;
        co_return true;
    }
};
