#pragma once

#include "app/platform/product_analytics_plugin.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

// The product-analytics SDK for tests: records every call the service makes of it.
class RecordingAnalytics final : public ProductAnalyticsPlugin {
public:
    RecordingAnalytics()
        : ProductAnalyticsPlugin(QString::fromLatin1(kChannel))
    {
    }
    struct Event {
        QString name;
        QVariantMap properties;
    };
    QList<Event> events;
    QStringList calls;
    QVariantMap superProperties;

    QCoro::Task<> initialize(QString, bool optOut, bool automatic) override
    {
        calls << QStringLiteral("initialize(%1,%2)").arg(optOut).arg(automatic);
        co_return;
    }
    void setLoggingEnabled(bool enabled) override { calls << QStringLiteral("logging(%1)").arg(enabled); }
    void identify(const QString& id) override { calls << "identify(" + id + ")"; }
    void alias(const QString& alias, const QString& id) override { calls << "alias(" + alias + "," + id + ")"; }
    void reset() override { calls << "reset"; }
    void registerSuperProperties(const QVariantMap& p) override { superProperties = p; }
    void track(const QString& name, const QVariantMap& properties) override { events.append({ name, properties }); }
    void setPeopleProperty(const QString& name, const QVariant& value) override
    {
        calls << "people(" + name + "=" + value.toString() + ")";
    }
    void incrementPeopleProperty(const QString& name, double by) override
    {
        calls << QStringLiteral("increment(%1,%2)").arg(name).arg(by);
    }
};
