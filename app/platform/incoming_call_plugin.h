#pragma once

#include "app/platform/platform_plugin.h"

#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

// The platform's screen for a call coming in: it rings, shows Accept and Decline, and reports
// what the user did. The host registers none on this desktop; tests register a fake.
class IncomingCallPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/incoming_call";
    using PlatformPlugin::PlatformPlugin;

    struct Call {
        QString id;
        QString callerName;
        std::optional<QString> avatar;
        QString subtitle; // "Video Call" or "Audio Call"
        bool isVideo = true;
        qint64 ringMs = 30'000;
        QString acceptText;
        QString declineText;
    };

    enum class EventKind { accept, decline, ended, timedOut, other };
    struct Event {
        EventKind kind = EventKind::other;
        // "id", "nameCaller", "avatar" and "extra" of the screen's event body.
        QVariantMap body;
    };

    // Raises PlatformException when the platform cannot show it.
    virtual QCoro::Task<> showIncomingCall(Call call) = 0;

signals:
    void callEvent(const IncomingCallPlugin::Event& event);
};
