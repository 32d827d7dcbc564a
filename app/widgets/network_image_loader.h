#pragma once

#include <QImage>
#include <QObject>

#include <functional>

class QNetworkAccessManager;

// Loads pictures by address (avatars, thumbnails) through the image cache's database. Only addresses the app
// may load media from are fetched (https, or the loopback fake backend in development); any other
// address fails at once, as a failed download does.
class NetworkImageLoader : public QObject {
    Q_OBJECT
public:
    static NetworkImageLoader& instance();

    // Calls done with the image, or with a null image on failure, unless context is gone first.
    void load(const QString& address, QObject* context, std::function<void(const QImage&)> done);

private:
    NetworkImageLoader();

    QNetworkAccessManager* m_network;
};
