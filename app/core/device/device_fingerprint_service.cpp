#include "app/core/device/device_fingerprint_service.h"

#include "app/platform/shared_preferences.h"
#include "app/utils/exception_text.h"
#include "app/utils/uuid_generator.h"

#include <QDebug>

DeviceFingerprintService& DeviceFingerprintService::instance()
{
    static DeviceFingerprintService service;
    return service;
}

QCoro::Task<std::optional<QString>> DeviceFingerprintService::getDeviceId()
{
    if (m_deviceId) {
        const std::optional<QString> cached = m_deviceId;
        co_return cached;
    }
    try {
        const QString id = getOrCreateWebId();
        m_deviceId = id;
        co_return std::optional<QString>(id);
    } catch (...) {
        qDebug().noquote() << "[DeviceFingerprint] Error getting device id: " + exceptionText(std::current_exception());
    }
    co_return getStoredId();
}

QString DeviceFingerprintService::getOrCreateWebId()
{
    SharedPreferences& prefs = SharedPreferences::instance();
    const QString key = QString::fromLatin1(kStorageKey);
    const std::optional<QString> stored = prefs.getString(key);
    if (stored && !stored->isEmpty())
        return *stored;
    const QString id = UuidGenerator::generateV4();
    if (!prefs.setString(key, id))
        qDebug() << "[DeviceFingerprint] The new device id could not be stored durably";
    return id;
}

std::optional<QString> DeviceFingerprintService::getStoredId() const
{
    try {
        return SharedPreferences::instance().getString(QString::fromLatin1(kStorageKey));
    } catch (...) {
        return std::nullopt;
    }
}
