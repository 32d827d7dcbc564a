#pragma once

#include "app/platform/image_cache_database.h"

#include <QtPlugin>

#include <memory>

// The image cache's SQLite database lives in a module of its own (talvio-image-cache.so), loaded
// when a picture is first looked for (AppModule): no start maps QtSql.
class ImageCacheModule {
public:
    static constexpr auto kModuleFile = "talvio-image-cache.so";
    static constexpr auto kModuleName = "ImageCache";

    virtual ~ImageCacheModule() = default;
    // The database file at path (an empty one: in the user's cache folder), kept within maxBytes.
    virtual std::unique_ptr<ImageCacheDatabase> createDatabase(const QString& path, qint64 maxBytes) const = 0;
};

#define TalvioImageCacheModule_iid "app.talvio.ImageCacheModule/1"
Q_DECLARE_INTERFACE(ImageCacheModule, TalvioImageCacheModule_iid)
