#include "tests/support/tracked_events.h"

#include "app/core/analytics/mixpanel_analytics_service.h"

TrackedEvents::TrackedEvents()
{
    take();
}

QList<TrackedEvents::Event> TrackedEvents::take()
{
    QList<Event> out;
    for (const auto& event : MixpanelAnalyticsService::instance().takePendingEvents())
        out.append(Event { event.eventName, event.properties.value_or(QVariantMap {}) });
    return out;
}

QList<TrackedEvents::Event> TrackedEvents::take(const QString& name)
{
    return named(take(), name);
}

QStringList TrackedEvents::names(const QList<Event>& events)
{
    QStringList out;
    for (const Event& event : events)
        out << event.name;
    return out;
}

QList<TrackedEvents::Event> TrackedEvents::named(const QList<Event>& events, const QString& name)
{
    QList<Event> out;
    for (const Event& event : events) {
        if (event.name == name)
            out << event;
    }
    return out;
}
