#pragma once

#include <QDataStream>
#include <QLocalSocket>
#include <QString>

#include <functional>

// What the app and its meeting helper (talvio-meeting-helper) say to each other over a local
// socket: each message is a kind and a text.
namespace MeetingHelperChannel {

enum class Kind : quint8 {
    // The app's asks.
    load = 1,
    run = 2,
    // The page's news.
    posted = 10,
    console = 11,
    loaded = 12, // the text is "1" when the page loaded, else "0"
    rendererGone = 13,
};

inline void send(QLocalSocket& socket, Kind kind, const QString& text)
{
    QDataStream out(&socket);
    out << quint8(kind) << text;
}

// Hands every whole message that has arrived to handle; a message still arriving waits.
inline void receive(QLocalSocket& socket, const std::function<void(Kind, const QString&)>& handle)
{
    QDataStream in(&socket);
    while (socket.bytesAvailable() > 0) {
        in.startTransaction();
        quint8 kind = 0;
        QString text;
        in >> kind >> text;
        if (!in.commitTransaction())
            return;
        handle(Kind(kind), text);
    }
}

} // namespace MeetingHelperChannel
