#include "app/services/database_network_cache.h"

#include "app/platform/image_cache_database.h"

#include <QBuffer>
#include <QDataStream>
#include <QUrl>

namespace {

QByteArray serialised(const QNetworkCacheMetaData& metaData)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << metaData;
    return bytes;
}

QNetworkCacheMetaData deserialised(const QByteArray& bytes)
{
    QNetworkCacheMetaData metaData;
    if (bytes.isEmpty())
        return metaData;
    QDataStream in(bytes);
    in >> metaData;
    return in.status() == QDataStream::Ok ? metaData : QNetworkCacheMetaData();
}

} // namespace

DatabaseNetworkCache::DatabaseNetworkCache(ImageCacheDatabase* database, QObject* parent)
    : QAbstractNetworkCache(parent)
    , m_database(database)
{
}

QString DatabaseNetworkCache::keyOf(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

QNetworkCacheMetaData DatabaseNetworkCache::metaData(const QUrl& url)
{
    return m_database ? deserialised(m_database->readMetaData(keyOf(url))) : QNetworkCacheMetaData();
}

void DatabaseNetworkCache::updateMetaData(const QNetworkCacheMetaData& metaData)
{
    if (m_database && metaData.isValid())
        m_database->updateMetaData(keyOf(metaData.url()), serialised(metaData));
}

QIODevice* DatabaseNetworkCache::data(const QUrl& url)
{
    if (!m_database)
        return nullptr;
    const std::optional<ImageCacheDatabase::Record> record = m_database->read(keyOf(url));
    if (!record)
        return nullptr;
    // The caller owns the device.
    auto* buffer = new QBuffer;
    buffer->setData(record->body);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

bool DatabaseNetworkCache::remove(const QUrl& url)
{
    // A download that was being cached for this address is abandoned with it.
    for (auto it = m_preparing.begin(); it != m_preparing.end();) {
        if (keyOf(it.value().url()) == keyOf(url)) {
            delete it.key();
            it = m_preparing.erase(it);
        } else {
            ++it;
        }
    }
    return m_database && m_database->remove(keyOf(url));
}

qint64 DatabaseNetworkCache::cacheSize() const
{
    return m_database ? m_database->size() : 0;
}

QIODevice* DatabaseNetworkCache::prepare(const QNetworkCacheMetaData& metaData)
{
    if (!m_database || !metaData.isValid() || !metaData.saveToDisk())
        return nullptr;
    auto* buffer = new QBuffer(this);
    buffer->open(QIODevice::ReadWrite);
    m_preparing.insert(buffer, metaData);
    return buffer;
}

void DatabaseNetworkCache::insert(QIODevice* device)
{
    const auto prepared = m_preparing.constFind(device);
    if (prepared == m_preparing.constEnd())
        return;
    const QNetworkCacheMetaData metaData = prepared.value();
    m_preparing.erase(prepared);
    if (auto* buffer = qobject_cast<QBuffer*>(device); buffer && m_database)
        m_database->write(keyOf(metaData.url()), { serialised(metaData), buffer->data() });
    device->deleteLater();
}

void DatabaseNetworkCache::clear()
{
    qDeleteAll(m_preparing.keys());
    m_preparing.clear();
    if (m_database)
        m_database->clear();
}
