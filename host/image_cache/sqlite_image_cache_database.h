#pragma once

#include "app/platform/image_cache_database.h"

// The image cache's database in SQLite (QtSql): one table of pictures by address, each with its
// response's metadata and the turn it was last used in, so the oldest go first when the cache
// outgrows its limit.
class SqliteImageCacheDatabase final : public ImageCacheDatabase {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMaxBytes = 50LL * 1024 * 1024;

    // The database file at path (created with its folder when absent); an empty path keeps it in
    // the user's cache folder.
    explicit SqliteImageCacheDatabase(QString path = {}, qint64 maxBytes = kDefaultMaxBytes, QObject* parent = nullptr);
    ~SqliteImageCacheDatabase() override;

    std::optional<Record> read(const QString& key) override;
    QByteArray readMetaData(const QString& key) override;
    void write(const QString& key, const Record& record) override;
    void updateMetaData(const QString& key, const QByteArray& metaData) override;
    bool remove(const QString& key) override;
    void clear() override;
    qint64 size() override;

    // False when the database could not be opened: every read then finds nothing and every write
    // is dropped, as an empty cache would. The file is opened on first use.
    bool isOpen();

private:
    static void closeConnection(const QString& connection);
    void touch(const QString& key);
    void evict();
    bool ensureOpen();

    QString m_path;
    QString m_connection;
    qint64 m_maxBytes;
    bool m_openTried = false;
};
