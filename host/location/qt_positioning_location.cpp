#include "host/location/qt_positioning_location.h"

#include "app/core/async/completion.h"
#include "app/platform/platform_exception.h"

#include <QDebug>
#include <QGeoPositionInfoSource>
#include <QPointer>

#include <memory>

QtPositioningLocation::QtPositioningLocation(QObject* parent)
    : LocationPlugin(QString::fromLatin1(kChannel), parent)
{
}

QtPositioningLocation::~QtPositioningLocation() = default;

QGeoPositionInfoSource* QtPositioningLocation::source()
{
    if (!m_sourceTried) {
        m_sourceTried = true;
        m_source = QGeoPositionInfoSource::createDefaultSource(this);
        if (m_source)
            m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        else
            qDebug() << "[Location] no position source on this system";
    }
    return m_source;
}

QCoro::Task<LocationPermission> QtPositioningLocation::checkPermission()
{
    co_return source() && !m_accessRefused ? LocationPermission::whileInUse : LocationPermission::denied;
}

QCoro::Task<LocationPermission> QtPositioningLocation::requestPermission()
{
    // Nothing to ask: the system's own prompt, if any, comes with the first position request.
    co_return source() && !m_accessRefused ? LocationPermission::whileInUse : LocationPermission::denied;
}

QCoro::Task<GeoPosition> QtPositioningLocation::currentPosition()
{
    QGeoPositionInfoSource* positions = source();
    if (!positions)
        throw PlatformException(QString::fromLatin1(kPermissionDenied), QStringLiteral("No position source"));
    struct Outcome {
        Completion done;
        GeoPosition position;
        QGeoPositionInfoSource::Error error = QGeoPositionInfoSource::NoError;
    };
    auto outcome = std::make_shared<Outcome>();
    auto context = std::make_unique<QObject>();
    connect(
        positions, &QGeoPositionInfoSource::positionUpdated, context.get(), [outcome](const QGeoPositionInfo& info) {
            outcome->position = { .latitude = info.coordinate().latitude(),
                .longitude = info.coordinate().longitude(),
                .accuracyMetres = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                    ? info.attribute(QGeoPositionInfo::HorizontalAccuracy)
                    : -1.0 };
            outcome->done.complete();
        });
    connect(positions, &QGeoPositionInfoSource::errorOccurred, context.get(),
        [outcome](QGeoPositionInfoSource::Error error) {
            outcome->error = error;
            outcome->done.complete(QStringLiteral("error"));
        });
    positions->requestUpdate(kTimeoutMs);
    QPointer<QtPositioningLocation> self(this);
    const QString failed = co_await outcome->done;
    context.reset();
    if (failed.isEmpty())
        co_return outcome->position;
    if (outcome->error == QGeoPositionInfoSource::AccessError) {
        if (self)
            m_accessRefused = true;
        throw PlatformException(QString::fromLatin1(kPermissionDenied), QStringLiteral("Location access refused"));
    }
    throw PlatformException(QStringLiteral("POSITION_UNAVAILABLE"),
        outcome->error == QGeoPositionInfoSource::UpdateTimeoutError ? QStringLiteral("Timed out")
                                                                     : QStringLiteral("Position not available"));
}
