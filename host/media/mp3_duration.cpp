/*
 * Finds the playing time by walking from frame to frame without decoding any audio. A leading
 * ID3v2 tag is skipped, then each header yields the frame's sample count, sample rate and length,
 * and the length leads to the next header. Every frame adds its own duration, so a changing
 * bitrate does not distort the sum.
 */
#include "host/media/mp3_duration.h"

#include <array>

namespace {

struct FrameHeader {
    int lengthBytes = 0;
    int samples = 0;
    int sampleRate = 0;
};

// Kilobits per second by bitrate index 1 to 14.
constexpr std::array<std::array<int, 14>, 5> kBitrates { {
    { 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 }, // MPEG-1 layer I
    { 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 }, // MPEG-1 layer II
    { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 }, // MPEG-1 layer III
    { 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 }, // MPEG-2/2.5 layer I
    { 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 }, // MPEG-2/2.5 layers II, III
} };

// Reads h[0] to h[2], so the caller must make sure they exist. Reserved values are refused, and so
// is bitrate index 0 (free format), which gives no frame length.
std::optional<FrameHeader> readHeader(const unsigned char* h)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (h[1] >> 3) & 3; // 0: MPEG-2.5, 2: MPEG-2, 3: MPEG-1
    const int layerBits = (h[1] >> 1) & 3; // 3: layer I, 2: layer II, 1: layer III
    const int bitrateIndex = (h[2] >> 4) & 0xF;
    const int rateIndex = (h[2] >> 2) & 3;
    const int padding = (h[2] >> 1) & 1;
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;

    const bool mpeg1 = version == 3;
    const int layer = 4 - layerBits;
    constexpr std::array<int, 3> kRates { 44100, 48000, 32000 };
    // The table holds the MPEG-1 rates; MPEG-2 halves and MPEG-2.5 quarters them, so 44100 becomes
    // 22050 or 11025.
    const int sampleRate = kRates[static_cast<std::size_t>(rateIndex)] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
    const std::size_t table = mpeg1 ? static_cast<std::size_t>(layer - 1) : (layer == 1 ? 3 : 4);
    const int bitrate = kBitrates[table][static_cast<std::size_t>(bitrateIndex - 1)] * 1000;

    FrameHeader header;
    header.sampleRate = sampleRate;
    if (layer == 1) {
        header.samples = 384;
        header.lengthBytes = (12 * bitrate / sampleRate + padding) * 4;
    } else if (layer == 2 || mpeg1) {
        header.samples = 1152;
        // MPEG-1 layer III at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417 bytes,
        // rounded down, or 418 with padding.
        header.lengthBytes = 144 * bitrate / sampleRate + padding;
    } else {
        header.samples = 576;
        header.lengthBytes = 72 * bitrate / sampleRate + padding;
    }
    return header;
}

// Bytes of an ID3v2 tag at the start, or 0.
qsizetype id3v2Length(const QByteArray& bytes)
{
    if (bytes.size() < 10 || !bytes.startsWith("ID3"))
        return 0;
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Each size byte carries 7 bits: 0, 0, 2, 1 means 2 * 128 + 1 = 257, and the 10-byte header
    // makes the tag 267 bytes long.
    const qsizetype size = (qsizetype(h[6] & 0x7F) << 21) | (qsizetype(h[7] & 0x7F) << 14)
        | (qsizetype(h[8] & 0x7F) << 7) | qsizetype(h[9] & 0x7F);
    const bool footer = h[5] & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

} // namespace

std::optional<qint64> Mp3Duration::ofBytes(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    qsizetype at = id3v2Length(bytes);
    double seconds = 0;
    int frames = 0;
    while (at + 4 <= bytes.size()) {
        const std::optional<FrameHeader> header = readHeader(data + at);
        if (!header || at + header->lengthBytes > bytes.size())
            break;
        seconds += static_cast<double>(header->samples) / header->sampleRate;
        // The shortest length readHeader can return is 24 bytes, so the loop always advances.
        at += header->lengthBytes;
        ++frames;
    }
    if (frames == 0)
        return std::nullopt;
    // Rounded once, at the end: 100 frames of 1152 samples at 44100 Hz last 2612.24 ms and give
    // 2612.
    return static_cast<qint64>(seconds * 1000.0 + 0.5);
}
