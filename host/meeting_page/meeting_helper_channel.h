#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <QLocalSocket>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstring>
#include <functional>

// What the app and its meeting helper (talvio-meeting-helper) say to each other over a local
// socket: each message is a kind and its bytes, a text in UTF-8 or a frame of the page's view.
namespace MeetingHelperChannel {

// The helper's argument for a page with a view: it then sends the view's frames, which the app
// draws under its own widgets.
inline constexpr auto kWithFrames = "--with-frames";

enum class Kind : quint8 {
    // The app's asks.
    load = 1,
    run = 2,
    resize = 3, // the text is "<width> <height>": the size the view's frames are drawn at
    // The page's news.
    posted = 10,
    console = 11,
    loaded = 12, // the text is "1" when the page loaded, else "0"
    rendererGone = 13,
    frame = 14, // a picture of the view (frameBytes)
};

// Larger frames than any screen's are refused on arrival.
inline constexpr int kMaxFrameSide = 8192;

// Whether a frame, or the view it is drawn for, may have this size.
inline bool isFrameSize(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide;
}

inline void sendBytes(QLocalSocket& socket, Kind kind, const QByteArray& bytes)
{
    QDataStream out(&socket);
    out << quint8(kind) << bytes;
}

inline void send(QLocalSocket& socket, Kind kind, const QString& text)
{
    sendBytes(socket, kind, text.toUtf8());
}

inline QString textOf(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// A frame on the wire: its width and height (32 bits each, in this machine's order), then its
// pixels as 32-bit RGB, row after row.
inline QByteArray frameBytes(const QImage& image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const qint32 size[2] { qint32(pixels.width()), qint32(pixels.height()) };
    QByteArray bytes(sizeof size + pixels.sizeInBytes(), Qt::Uninitialized);
    std::memcpy(bytes.data(), size, sizeof size);
    std::memcpy(bytes.data() + sizeof size, pixels.constBits(), pixels.sizeInBytes());
    return bytes;
}

// The frame that bytes hold, sharing them; null when they hold none.
inline QImage frameOf(const QByteArray& bytes)
{
    qint32 size[2] {};
    if (bytes.size() < qsizetype(sizeof size))
        return {};
    std::memcpy(size, bytes.constData(), sizeof size);
    const auto [width, height] = size;
    if (!isFrameSize(width, height) || bytes.size() != qsizetype(sizeof size) + qsizetype(width) * height * 4)
        return {};
    // The image keeps its own reference to the bytes, so it outlives the message.
    auto* held = new QByteArray(bytes);
    return QImage(
        reinterpret_cast<const uchar*>(held->constData()) + sizeof size, width, height, width * 4, QImage::Format_RGB32,
        [](void* data) { delete static_cast<QByteArray*>(data); }, held);
}

inline QString sizeText(QSize size)
{
    return QString::number(size.width()) + QLatin1Char(' ') + QString::number(size.height());
}

// The size a resize ask names; invalid when it names none.
inline QSize sizeOf(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 2)
        return {};
    bool wide = false;
    bool high = false;
    const QSize size(parts.at(0).toInt(&wide), parts.at(1).toInt(&high));
    if (!wide || !high || !isFrameSize(size.width(), size.height()))
        return {};
    return size;
}

// Hands every whole message that has arrived to handle; a message still arriving waits.
inline void receive(QLocalSocket& socket, const std::function<void(Kind, const QByteArray&)>& handle)
{
    QDataStream in(&socket);
    while (socket.bytesAvailable() > 0) {
        in.startTransaction();
        quint8 kind = 0;
        QByteArray bytes;
        in >> kind >> bytes;
        if (!in.commitTransaction())
            return;
        handle(Kind(kind), bytes);
    }
}

} // namespace MeetingHelperChannel
