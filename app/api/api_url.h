#pragma once

#include <QString>
#include <QUrl>

// The backend's base address with endpoint joined by one "/".
QUrl apiUrl(const QString& endpoint);
