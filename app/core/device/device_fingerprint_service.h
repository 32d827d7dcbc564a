#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The install id: a random UUID made on the first run, kept in the preferences store and sent to
// the backend as "X-Device-ID". It is never rotated.
class DeviceFingerprintService {
public:
    static constexpr auto kStorageKey = "talvio_device_fingerprint";

    // The app's one service, made on first use. A new one holds nothing in memory, as at process
    // start.
    static DeviceFingerprintService& instance();
    DeviceFingerprintService() = default;

    // The cached id, else the stored one, else a new one that is stored. When the store fails, the
    // stored id if it can still be read, else none.
    QCoro::Task<std::optional<QString>> getDeviceId();

private:
    QString getOrCreateWebId();
    std::optional<QString> getStoredId() const;

    std::optional<QString> m_deviceId;
};
