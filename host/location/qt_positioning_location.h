#pragma once

#include "app/platform/location_plugin.h"

class QGeoPositionInfoSource;

// The position through QtPositioning (geoclue2 on Linux). Qt 6.4 has no permission API: with no
// position source, or after the source refused access, the permission reads as denied.
class QtPositioningLocation final : public LocationPlugin {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 30'000;

    explicit QtPositioningLocation(QObject* parent = nullptr);
    ~QtPositioningLocation() override;

    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<GeoPosition> currentPosition() override;

private:
    QGeoPositionInfoSource* source();

    QGeoPositionInfoSource* m_source = nullptr;
    bool m_sourceTried = false;
    bool m_accessRefused = false;
};
