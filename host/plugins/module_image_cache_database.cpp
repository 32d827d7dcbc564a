/*
 * Forwards each cache operation to a database that the image cache module creates on first use.
 * The path and size limit are only stored at construction and handed over at that moment. Every
 * operation goes through database(), so even size() or clear() can be the call that loads the
 * module.
 */
#include "host/plugins/module_image_cache_database.h"

#include "app/utils/app_module.h"
#include "host/plugins/image_cache_module.h"

ModuleImageCacheDatabase::ModuleImageCacheDatabase(QString path, qint64 maxBytes, QObject* parent)
    : ImageCacheDatabase(QString::fromLatin1(kChannel), parent)
    , m_path(std::move(path))
    , m_maxBytes(maxBytes)
{
}

ModuleImageCacheDatabase::~ModuleImageCacheDatabase() = default;

// m_tried is set before the attempt, so a failed one is final for this object: later calls get
// null without asking again. The returned pointer stays owned by m_database.
ImageCacheDatabase* ModuleImageCacheDatabase::database()
{
    if (!m_tried) {
        m_tried = true;
        if (const ImageCacheModule* module = AppModule<ImageCacheModule>::shared().get())
            m_database = module->createDatabase(m_path, m_maxBytes);
    }
    return m_database.get();
}

std::optional<ImageCacheDatabase::Record> ModuleImageCacheDatabase::read(const QString& key)
{
    ImageCacheDatabase* cache = database();
    return cache ? cache->read(key) : std::nullopt;
}

QByteArray ModuleImageCacheDatabase::readMetaData(const QString& key)
{
    ImageCacheDatabase* cache = database();
    return cache ? cache->readMetaData(key) : QByteArray();
}

void ModuleImageCacheDatabase::write(const QString& key, const Record& record)
{
    if (ImageCacheDatabase* cache = database())
        cache->write(key, record);
}

void ModuleImageCacheDatabase::updateMetaData(const QString& key, const QByteArray& metaData)
{
    if (ImageCacheDatabase* cache = database())
        cache->updateMetaData(key, metaData);
}

// False without a database, as nothing was removed.
bool ModuleImageCacheDatabase::remove(const QString& key)
{
    ImageCacheDatabase* cache = database();
    return cache && cache->remove(key);
}

void ModuleImageCacheDatabase::clear()
{
    if (ImageCacheDatabase* cache = database())
        cache->clear();
}

qint64 ModuleImageCacheDatabase::size()
{
    ImageCacheDatabase* cache = database();
    return cache ? cache->size() : 0;
}
