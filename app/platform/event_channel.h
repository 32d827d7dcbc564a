#pragma once

#include "app/platform/platform_exception.h"
#include "app/platform/platform_plugin.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// The native side of an event channel: the plugin registered under the channel's name, which sends
// events while someone listens.
class EventStreamPlugin : public PlatformPlugin {
    Q_OBJECT
public:
    using PlatformPlugin::PlatformPlugin;

    // A listener came or went; a native side starts and stops its source here.
    virtual void onListen() { }
    virtual void onCancel() { }

signals:
    void eventReceived(const QVariant& event);
    void errorReceived(const QString& code, const QString& message);
};

// One listener of an event channel. Cancelling (or destroying) it stops its handlers at once.
class EventSubscription {
public:
    EventSubscription(EventStreamPlugin* plugin, QMetaObject::Connection onEvent, QMetaObject::Connection onError);
    ~EventSubscription();
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;

    void cancel();

private:
    QPointer<EventStreamPlugin> m_plugin;
    QMetaObject::Connection m_onEvent;
    QMetaObject::Connection m_onError;
};

// A named stream of events from the platform, beside a method channel.
class EventChannel {
public:
    using EventHandler = std::function<void(const QVariant&)>;
    using ErrorHandler = std::function<void(const PlatformException&)>;

    explicit EventChannel(QString name);

    const QString& name() const { return m_name; }
    // Events and errors reach the handlers on the UI thread until the subscription ends. Raises
    // MissingPluginException when no plugin answers the channel.
    std::unique_ptr<EventSubscription> listen(EventHandler onEvent, ErrorHandler onError) const;

private:
    QString m_name;
};
