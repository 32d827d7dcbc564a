#include "host/plugins/standard_path_provider.h"

#include "host/plugins/private_files.h"

#include <QStandardPaths>

namespace {

// The app's own folder of a kind, open to the user alone.
QString ensured(QStandardPaths::StandardLocation location, const QString& subfolder = {})
{
    const QString path = QStandardPaths::writableLocation(location) + subfolder;
    PrivateFiles::ensureFolder(path);
    return path;
}

} // namespace

StandardPathProvider::StandardPathProvider(QObject* parent)
    : PathProvider(QString::fromLatin1(kChannel), parent)
{
}

QString StandardPathProvider::temporaryDirectory() const
{
    // Not the shared /tmp: recordings of the user's voice wait here.
    return ensured(QStandardPaths::CacheLocation, QStringLiteral("/tmp"));
}

QString StandardPathProvider::applicationDocumentsDirectory() const
{
    return ensured(QStandardPaths::AppDataLocation, QStringLiteral("/documents"));
}

QString StandardPathProvider::applicationSupportDirectory() const
{
    return ensured(QStandardPaths::AppDataLocation);
}

QString StandardPathProvider::applicationCacheDirectory() const
{
    return ensured(QStandardPaths::CacheLocation);
}
