#pragma once

#include "app/platform/location_plugin.h"

#include <memory>

// The registered location plugin: it asks the module's on first use. Without the module there is
// no position source, which reads as denied.
class ModuleLocation final : public LocationPlugin {
    Q_OBJECT
public:
    explicit ModuleLocation(QObject* parent = nullptr);
    ~ModuleLocation() override;

    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<GeoPosition> currentPosition() override;

private:
    LocationPlugin* location();

    std::unique_ptr<LocationPlugin> m_location;
};
