#include "tests/support/png_response.h"

#include <QtEndian>

#include <zlib.h>

namespace {

void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    const quint32 length = qToBigEndian(quint32(data.size()));
    png.append(reinterpret_cast<const char*>(&length), 4);
    QByteArray typed = QByteArray(type, 4) + data;
    const quint32 crc
        = qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
    png.append(typed);
    png.append(reinterpret_cast<const char*>(&crc), 4);
}

} // namespace

QByteArray solidTrueColourPng(QSize size, QRgb colour, int bitsPerSample)
{
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    header[8] = char(bitsPerSample);
    header[9] = 2; // red, green and blue
    appendChunk(png, "IHDR", header);

    // Row by row through one deflate stream: the first row spelled out, every other row "as the
    // row above" (filter type 2 over zero differences). A 16-bit sample repeats its byte.
    const int bytes = bitsPerSample / 8;
    QByteArray first(1 + 3 * bytes * size.width(), '\0');
    for (int x = 0; x < size.width(); ++x) {
        for (int i = 0; i < bytes; ++i) {
            first[1 + (3 * x + 0) * bytes + i] = char(qRed(colour));
            first[1 + (3 * x + 1) * bytes + i] = char(qGreen(colour));
            first[1 + (3 * x + 2) * bytes + i] = char(qBlue(colour));
        }
    }
    QByteArray same(first.size(), '\0');
    same[0] = 2;
    z_stream stream {};
    deflateInit(&stream, Z_BEST_SPEED);
    QByteArray compressed;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (int y = 0; y < size.height(); ++y) {
        const QByteArray& row = y == 0 ? first : same;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        stream.avail_in = uInt(row.size());
        const int flush = y + 1 == size.height() ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            compressed.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}
