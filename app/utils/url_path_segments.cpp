#include "app/utils/url_path_segments.h"

#include <QUrl>

QStringList urlPathSegments(const QUrl& url)
{
    QString encodedPath = url.path(QUrl::FullyEncoded);
    if (encodedPath.startsWith(QLatin1Char('/')))
        encodedPath.remove(0, 1);
    if (encodedPath.isEmpty())
        return {};
    QStringList segments = encodedPath.split(QLatin1Char('/'));
    for (QString& segment : segments)
        segment = QUrl::fromPercentEncoding(segment.toUtf8());
    return segments;
}
