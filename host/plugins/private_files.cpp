#include "host/plugins/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>

namespace PrivateFiles {

bool ensureFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool restrict(QFileDevice& file)
{
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace PrivateFiles
