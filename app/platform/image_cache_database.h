#pragma once

#include "app/platform/platform_plugin.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The database behind the cache of network images: one record per picture address, holding the
// picture and its response's metadata. The cache keeps within its size by dropping the records
// used longest ago. Calls answer at once (a local database), so the network cache that sits on
// it can stay synchronous.
class ImageCacheDatabase : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/image_cache_database";
    using PlatformPlugin::PlatformPlugin;

    struct Record {
        QByteArray metaData;
        QByteArray body;
    };

    // The record under key, marked as just used; none when there is none or it cannot be read.
    virtual std::optional<Record> read(const QString& key) = 0;
    virtual QByteArray readMetaData(const QString& key) = 0;
    // Stores (or replaces) the record, then drops the oldest ones beyond the size limit.
    virtual void write(const QString& key, const Record& record) = 0;
    virtual void updateMetaData(const QString& key, const QByteArray& metaData) = 0;
    virtual bool remove(const QString& key) = 0;
    virtual void clear() = 0;
    // The bytes the pictures take.
    virtual qint64 size() = 0;
};
