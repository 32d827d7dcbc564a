#pragma once

#include "app/platform/platform_plugin.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

// The device's address book: asking for access, then reading every contact's display name and
// phone numbers (no photos). The numbers stay in the app; only their matches are shown.
class ContactsPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/contacts";
    using PlatformPlugin::PlatformPlugin;

    struct DeviceContact {
        QString displayName;
        QStringList phoneNumbers;
    };

    // True when the user lets the app read the contacts.
    virtual QCoro::Task<bool> requestPermission() = 0;
    // Empty without permission.
    virtual QCoro::Task<QList<DeviceContact>> getContacts() = 0;
};
