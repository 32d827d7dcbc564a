// The module talvio-image-cache.so: the image cache's database in SQLite, loaded when a picture is
// first looked for (ModuleImageCacheDatabase).
#include "host/image_cache/sqlite_image_cache_database.h"
#include "host/plugins/image_cache_module.h"

#include <QObject>

class SqliteImageCacheModule final : public QObject, public ImageCacheModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TalvioImageCacheModule_iid)
    Q_INTERFACES(ImageCacheModule)
public:
    std::unique_ptr<ImageCacheDatabase> createDatabase(const QString& path, qint64 maxBytes) const override
    {
        return std::make_unique<SqliteImageCacheDatabase>(path, maxBytes);
    }
};

#include "image_cache_module_entry.moc"
