// The module talvio-location.so: the device's position through QtPositioning, loaded when the
// position is first asked for (ModuleLocation).
#include "host/location/qt_positioning_location.h"
#include "host/plugins/location_module.h"

#include <QObject>

class QtPositioningLocationModule final : public QObject, public LocationModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TalvioLocationModule_iid)
    Q_INTERFACES(LocationModule)
public:
    std::unique_ptr<LocationPlugin> createLocation() const override
    {
        return std::make_unique<QtPositioningLocation>();
    }
};

#include "location_module_entry.moc"
