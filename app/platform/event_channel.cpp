#include "app/platform/event_channel.h"

#include "app/platform/plugin_registry.h"

EventSubscription::EventSubscription(
    EventStreamPlugin* plugin, QMetaObject::Connection onEvent, QMetaObject::Connection onError)
    : m_plugin(plugin)
    , m_onEvent(std::move(onEvent))
    , m_onError(std::move(onError))
{
}

EventSubscription::~EventSubscription()
{
    cancel();
}

void EventSubscription::cancel()
{
    if (!m_onEvent && !m_onError)
        return;
    QObject::disconnect(m_onEvent);
    QObject::disconnect(m_onError);
    m_onEvent = {};
    m_onError = {};
    if (m_plugin)
        m_plugin->onCancel();
}

EventChannel::EventChannel(QString name)
    : m_name(std::move(name))
{
}

std::unique_ptr<EventSubscription> EventChannel::listen(EventHandler onEvent, ErrorHandler onError) const
{
    auto* plugin = PluginRegistry::instance().find<EventStreamPlugin>(m_name);
    if (!plugin)
        throw MissingPluginException(QStringLiteral("listen"), m_name);
    auto subscription = std::make_unique<EventSubscription>(plugin,
        QObject::connect(plugin, &EventStreamPlugin::eventReceived, plugin, std::move(onEvent)),
        QObject::connect(plugin, &EventStreamPlugin::errorReceived, plugin,
            [onError = std::move(onError)](
                const QString& code, const QString& message) { onError(PlatformException(code, message)); }));
    plugin->onListen();
    return subscription;
}
