#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// JPEG files made in the test: photos as Qt writes them, and small hostile files whose header
// claims a picture far larger than the file.
namespace JpegSamples {

// A JPEG of picture as Qt writes it: colour sampled at half resolution both ways, in one
// interleaved scan or progressively.
QByteArray jpegOf(const QImage& picture, bool progressive);

// A photo-like picture: a gradient with a few shapes over it.
QImage photo(QSize size);

// A small noisy picture, whose progressive JPEG runs to a few kilobytes.
QImage noise();

// Where the segment of marker starts in a JPEG as Qt writes it (no fill bytes), or -1.
qsizetype segment(const QByteArray& jpeg, unsigned char marker);

// A file of kind; one that claims a size claims claim. Empty for a kind it does not know.
// - "progressive claim": 955 bytes of a progressive JPEG, cut inside its first scan.
// - "progressive claim, four components": 960 bytes of a progressive JPEG of four components, each
//   at full resolution, the fourth in no scan; cut inside its first scan.
// - "progressive 4:4:4 claim": a whole progressive JPEG, every component at full resolution.
// - "baseline claim, one component first": a baseline JPEG whose first scan holds the brightness
//   alone.
// - "progressive photo", "baseline photo": a photo of 8000 x 6000.
// - "baseline photo, marker-like bytes": that photo with a comment holding the bytes of a
//   progressive frame claiming 46000 x 46000, fill bytes and markers that stand alone ahead.
QByteArray fileOfKind(const QString& kind, QSize claim);

} // namespace JpegSamples
