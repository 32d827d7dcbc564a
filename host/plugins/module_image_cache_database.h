#pragma once

#include "app/platform/image_cache_database.h"

#include <memory>

// The registered image cache database: it opens the module's on first use. Without the module the
// cache stays empty: every read finds nothing and every write is dropped.
class ModuleImageCacheDatabase final : public ImageCacheDatabase {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMaxBytes = 50LL * 1024 * 1024;

    explicit ModuleImageCacheDatabase(QString path = {}, qint64 maxBytes = kDefaultMaxBytes, QObject* parent = nullptr);
    ~ModuleImageCacheDatabase() override;

    std::optional<Record> read(const QString& key) override;
    QByteArray readMetaData(const QString& key) override;
    void write(const QString& key, const Record& record) override;
    void updateMetaData(const QString& key, const QByteArray& metaData) override;
    bool remove(const QString& key) override;
    void clear() override;
    qint64 size() override;

private:
    ImageCacheDatabase* database();

    QString m_path;
    qint64 m_maxBytes;
    bool m_tried = false;
    std::unique_ptr<ImageCacheDatabase> m_database;
};
