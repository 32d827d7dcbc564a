#pragma once

#include "app/platform/platform_plugin.h"

#include <QCoro/QCoroTask>

#include <optional>

// A store for secrets (tokens, keys). Values never reach plain preferences or logs.
class SecureStore : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/secure_storage";
    // The authentication client keeps its tokens in a store of its own.
    static constexpr auto kAuthChannel = "talvio/auth_secure_storage";
    using PlatformPlugin::PlatformPlugin;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
    // True when values survive the end of the process (false: kept in memory only).
    virtual bool isPersistent() const = 0;
    // True while a removal the store could not carry out waits to be tried again (a sign-out's
    // session may still be on the disk).
    virtual bool hasPendingRemovals() const { return false; }
};
