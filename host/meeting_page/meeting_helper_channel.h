#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstring>

// What the app and its meeting helper (talvio-meeting-helper) say to each other over a local
// socket: each message is a kind (one byte), the length of its bytes (32 bits, most significant
// first) and the bytes, a text in UTF-8 or a frame of the page's view. MeetingHelperReceiver reads
// them.
namespace MeetingHelperChannel {

// The helper's argument for a page with a view: it then sends the view's frames, which the app
// draws under its own widgets.
inline constexpr auto kWithFrames = "--with-frames";

enum class Kind : quint8 {
    // The app's asks.
    load = 1,
    run = 2,
    resize = 3, // the text is "<width> <height>": the size the view's frames are drawn at
    // The app has asked for its last scripts: the helper answers "finished" once the page has run
    // them.
    finish = 4,
    // The page's news.
    posted = 10,
    console = 11,
    loaded = 12, // the text is "1" when the page loaded, else "0"
    rendererGone = 13,
    frame = 14, // a picture of the view (frameBytes)
    finished = 15,
};

// Larger frames than any screen's are refused on arrival.
inline constexpr int kMaxFrameSide = 8192;

// Whether a frame, or the view it is drawn for, may have this size.
inline bool isFrameSize(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide;
}

// A frame's width and height, then its pixels.
inline constexpr qint64 kFrameHeaderBytes = 8;
// The longest message: the largest frame.
inline constexpr qint64 kMaxMessageBytes = kFrameHeaderBytes + qint64(kMaxFrameSide) * kMaxFrameSide * 4;
// A message's kind and length.
inline constexpr qint64 kMessageHeaderBytes = 5;

inline void sendBytes(QIODevice& device, Kind kind, const QByteArray& bytes)
{
    char header[kMessageHeaderBytes];
    header[0] = char(kind);
    qToBigEndian(quint32(bytes.size()), header + 1);
    device.write(header, kMessageHeaderBytes);
    device.write(bytes);
}

inline void send(QIODevice& device, Kind kind, const QString& text)
{
    sendBytes(device, kind, text.toUtf8());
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

} // namespace MeetingHelperChannel
