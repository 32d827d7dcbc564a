#include "host/image_cache/sqlite_image_cache_database.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>

namespace {

QSqlQuery preparedImageQuery(const QString& connection, const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(connection, false));
    query.prepare(sql);
    return query;
}

bool runImageQuery(QSqlQuery& query)
{
    if (query.exec())
        return true;
    qDebug().noquote() << "[ImageCache] " + query.lastError().text();
    return false;
}

} // namespace

SqliteImageCacheDatabase::SqliteImageCacheDatabase(QString path, qint64 maxBytes, QObject* parent)
    : ImageCacheDatabase(QString::fromLatin1(kChannel), parent)
    , m_path(path.isEmpty()
              ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/image_cache.sqlite")
              : std::move(path))
    , m_connection(QStringLiteral("image-cache-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_maxBytes(maxBytes)
{
}

// Opened when a picture is first looked for, not at start: loading QtSql's driver and opening the
// file would otherwise delay the first window.
bool SqliteImageCacheDatabase::ensureOpen()
{
    if (m_openTried)
        return QSqlDatabase::database(m_connection, false).isOpen();
    m_openTried = true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QObject::destroyed, this, [connection = m_connection] { closeConnection(connection); });
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    database.setDatabaseName(m_path);
    if (!database.open()) {
        qDebug().noquote() << "[ImageCache] Could not open the cache: " + database.lastError().text();
        return false;
    }
    // Other people's pictures: no other account of this machine may read them.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QSqlQuery create = preparedImageQuery(m_connection,
        QStringLiteral("CREATE TABLE IF NOT EXISTS images (key TEXT PRIMARY KEY, meta BLOB NOT NULL, "
                       "body BLOB NOT NULL, bytes INTEGER NOT NULL, used INTEGER NOT NULL)"));
    runImageQuery(create);
    return true;
}

SqliteImageCacheDatabase::~SqliteImageCacheDatabase()
{
    // The plugin may outlive the application (the registry goes with the process), and QtSql's
    // connections with it: they are closed when the application goes, or here while it is there.
    if (QCoreApplication::instance())
        closeConnection(m_connection);
}

void SqliteImageCacheDatabase::closeConnection(const QString& connection)
{
    if (!QSqlDatabase::contains(connection))
        return;
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
}

bool SqliteImageCacheDatabase::isOpen()
{
    return ensureOpen();
}

std::optional<ImageCacheDatabase::Record> SqliteImageCacheDatabase::read(const QString& key)
{
    if (!ensureOpen())
        return std::nullopt;
    QSqlQuery query = preparedImageQuery(m_connection, QStringLiteral("SELECT meta, body FROM images WHERE key = ?"));
    query.addBindValue(key);
    if (!runImageQuery(query) || !query.next())
        return std::nullopt;
    Record record { query.value(0).toByteArray(), query.value(1).toByteArray() };
    touch(key);
    return record;
}

QByteArray SqliteImageCacheDatabase::readMetaData(const QString& key)
{
    if (!ensureOpen())
        return {};
    QSqlQuery query = preparedImageQuery(m_connection, QStringLiteral("SELECT meta FROM images WHERE key = ?"));
    query.addBindValue(key);
    return runImageQuery(query) && query.next() ? query.value(0).toByteArray() : QByteArray();
}

void SqliteImageCacheDatabase::write(const QString& key, const Record& record)
{
    if (!ensureOpen())
        return;
    QSqlQuery query = preparedImageQuery(m_connection,
        QStringLiteral("INSERT OR REPLACE INTO images (key, meta, body, bytes, used) "
                       "VALUES (?, ?, ?, ?, (SELECT COALESCE(MAX(used), 0) + 1 FROM images))"));
    query.addBindValue(key);
    query.addBindValue(record.metaData);
    query.addBindValue(record.body);
    query.addBindValue(qint64(record.body.size()));
    if (runImageQuery(query))
        evict();
}

void SqliteImageCacheDatabase::updateMetaData(const QString& key, const QByteArray& metaData)
{
    if (!ensureOpen())
        return;
    QSqlQuery query = preparedImageQuery(m_connection, QStringLiteral("UPDATE images SET meta = ? WHERE key = ?"));
    query.addBindValue(metaData);
    query.addBindValue(key);
    runImageQuery(query);
}

bool SqliteImageCacheDatabase::remove(const QString& key)
{
    if (!ensureOpen())
        return false;
    QSqlQuery query = preparedImageQuery(m_connection, QStringLiteral("DELETE FROM images WHERE key = ?"));
    query.addBindValue(key);
    return runImageQuery(query) && query.numRowsAffected() > 0;
}

void SqliteImageCacheDatabase::clear()
{
    if (!ensureOpen())
        return;
    QSqlQuery query = preparedImageQuery(m_connection, QStringLiteral("DELETE FROM images"));
    runImageQuery(query);
}

qint64 SqliteImageCacheDatabase::size()
{
    if (!ensureOpen())
        return 0;
    QSqlQuery query = preparedImageQuery(m_connection, QStringLiteral("SELECT COALESCE(SUM(bytes), 0) FROM images"));
    return runImageQuery(query) && query.next() ? query.value(0).toLongLong() : 0;
}

void SqliteImageCacheDatabase::touch(const QString& key)
{
    QSqlQuery query = preparedImageQuery(
        m_connection, QStringLiteral("UPDATE images SET used = (SELECT MAX(used) + 1 FROM images) WHERE key = ?"));
    query.addBindValue(key);
    runImageQuery(query);
}

void SqliteImageCacheDatabase::evict()
{
    // The pictures used longest ago go until the rest fits; the newest always stays.
    while (size() > m_maxBytes) {
        QSqlQuery oldest = preparedImageQuery(m_connection,
            QStringLiteral("DELETE FROM images WHERE key = (SELECT key FROM images ORDER BY used LIMIT 1) "
                           "AND (SELECT COUNT(*) FROM images) > 1"));
        if (!runImageQuery(oldest) || oldest.numRowsAffected() == 0)
            return;
    }
}
