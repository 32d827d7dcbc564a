#include "app/utils/user_cache.h"

#include "app/platform/path_provider.h"
#include "app/platform/plugin_registry.h"
#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

namespace {

// The parent of every cache of the user: in the path provider's cache folder, or the standard
// one where no provider is registered.
QString userCacheRoot()
{
    auto* paths = PluginRegistry::instance().find<PathProvider>();
    const QString base
        = paths ? paths->applicationCacheDirectory() : QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/user-data");
}

bool makePrivateFolder(const QString& path)
{
    return QDir().mkpath(path)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

namespace UserCache {

QString folder(const QString& name)
{
    const QString root = userCacheRoot();
    if (root.isEmpty())
        return {};
    const QString path = root + QLatin1Char('/') + name;
    if (!makePrivateFolder(root) || !makePrivateFolder(path)) {
        qWarning() << "[UserCache] Cannot make a private cache folder";
        return {};
    }
    return path;
}

QString newFilePath(const QString& name, const QString& suffix)
{
    const QString path = folder(name);
    if (path.isEmpty())
        return {};
    return path + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128) + suffix;
}

void removeIfCached(const QString& path)
{
    const QString root = userCacheRoot();
    if (root.isEmpty() || path.isEmpty())
        return;
    const QString file = QFileInfo(path).absoluteFilePath();
    if (!file.startsWith(QDir(root).absolutePath() + QLatin1Char('/')))
        return;
    if (QFile::exists(file) && !QFile::remove(file))
        qWarning() << "[UserCache] A cached file could not be removed";
}

void clear()
{
    const QString root = userCacheRoot();
    if (root.isEmpty())
        return;
    QDir folder(root);
    if (folder.exists() && !folder.removeRecursively())
        qWarning() << "[UserCache] Some cached files of the user could not be removed";
}

void markUsed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)
        || !file.setFileTime(Clock::instance().now(), QFileDevice::FileModificationTime))
        qWarning() << "[UserCache] A cached file could not be marked as used";
}

void trim(const QString& name, qint64 maxBytes, const QString& keep)
{
    const QString path = folder(name);
    if (path.isEmpty())
        return;
    QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    qint64 total = 0;
    for (const QFileInfo& file : files)
        total += file.size();
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime usedA = a.lastModified();
        const QDateTime usedB = b.lastModified();
        return usedA != usedB ? usedA < usedB : a.fileName() < b.fileName();
    });
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).absoluteFilePath();
    for (const QFileInfo& file : std::as_const(files)) {
        if (total <= maxBytes)
            break;
        if (file.absoluteFilePath() == kept)
            continue;
        if (QFile::remove(file.absoluteFilePath()))
            total -= file.size();
        else
            qWarning() << "[UserCache] A cached file could not be removed";
    }
}

} // namespace UserCache
