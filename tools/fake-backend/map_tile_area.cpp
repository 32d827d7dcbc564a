#include "tools/fake-backend/map_tile_area.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

FAKE_BACKEND_AREA(MapTileArea);

namespace {

// The made-up land's colours, as the common street maps paint theirs.
constexpr QRgb kLand = 0xFFF2EFE9;
constexpr QRgb kWater = 0xFFAAD3DF;
constexpr QRgb kPark = 0xFFC8E6B4;
constexpr QRgb kStreet = 0xFFFFFFFF;
constexpr QRgb kStreetCasing = 0xFFD9D3C9;
constexpr QRgb kHighway = 0xFFF9B26B;
constexpr QRgb kHighwayCasing = 0xFFD98E45;
constexpr QRgb kLabel = 0xFF4A4A4A;
constexpr QRgb kHalo = 0xE6FFFFFF;

quint32 mix(quint32 a, quint32 b)
{
    quint32 h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

double lattice(qint64 x, qint64 y, quint32 seed)
{
    return (mix(mix(quint32(x), quint32(y)), seed) & 0xFFFF) / 65535.0;
}

// Smooth value noise over the world, in units of the given cell.
double noise(double x, double y, quint32 seed)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const double tx = x - fx;
    const double ty = y - fy;
    const double sx = tx * tx * (3 - 2 * tx);
    const double sy = ty * ty * (3 - 2 * ty);
    const qint64 ix = qint64(fx);
    const qint64 iy = qint64(fy);
    const double a = lattice(ix, iy, seed);
    const double b = lattice(ix + 1, iy, seed);
    const double c = lattice(ix, iy + 1, seed);
    const double d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Two octaves at a world position given in pixels of level 0 (256 for the whole world).
double terrain(double wx, double wy, double scale, quint32 seed)
{
    return 0.65 * noise(wx * scale, wy * scale, seed) + 0.35 * noise(wx * scale * 2.7, wy * scale * 2.7, seed + 7);
}

// A 5 × 7 capital font, so the stand-in draws names without a font system.
constexpr std::array<std::array<quint8, 7>, 26> kLetters { {
    { 0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11 },
    { 0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E },
    { 0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E },
    { 0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E },
    { 0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F },
    { 0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10 },
    { 0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F },
    { 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11 },
    { 0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E },
    { 0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C },
    { 0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11 },
    { 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F },
    { 0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11 },
    { 0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11 },
    { 0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E },
    { 0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10 },
    { 0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D },
    { 0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11 },
    { 0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E },
    { 0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04 },
    { 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E },
    { 0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04 },
    { 0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A },
    { 0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11 },
    { 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04 },
    { 0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F },
} };

const char* const kPlaces[] = { "OAKRIDGE", "MILLBROOK", "CEDAR PARK", "HARBOR VIEW", "WILLOW BEND", "STONEGATE",
    "MAPLE HILL", "RIVERSIDE", "FAIRHAVEN", "ASHFORD", "BRIGHTWATER", "ELM GROVE", "NORTH SHORE", "KINGS CROSSING" };

void drawName(QPainter& painter, const QString& name, QPointF at, double pixel)
{
    const double advance = 6 * pixel;
    const QPointF origin = at - QPointF(name.size() * advance / 2, 3.5 * pixel);
    for (int pass = 0; pass < 2; ++pass) {
        painter.setBrush(QColor::fromRgba(pass == 0 ? kHalo : kLabel));
        const double grow = pass == 0 ? pixel : 0;
        for (int i = 0; i < name.size(); ++i) {
            const QChar c = name.at(i);
            if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
                continue;
            const auto& rows = kLetters.at(c.unicode() - 'A');
            for (int row = 0; row < 7; ++row) {
                for (int column = 0; column < 5; ++column) {
                    if (rows.at(row) & (0x10 >> column))
                        painter.drawRect(QRectF(origin.x() + i * advance + column * pixel - grow,
                            origin.y() + row * pixel - grow, pixel + 2 * grow, pixel + 2 * grow));
                }
            }
        }
    }
}

} // namespace

void MapTileArea::install(FakeBackend& backend)
{
    backend.server().on("GET", "/map/tiles/{z}/{x}/{file}", [this](const RecordedRequest& request) {
        const QString file = request.params.value(QStringLiteral("file"));
        bool zOk = false;
        bool xOk = false;
        bool yOk = false;
        const int z = request.params.value(QStringLiteral("z")).toInt(&zOk);
        const int x = request.params.value(QStringLiteral("x")).toInt(&xOk);
        const int y = file.endsWith(QLatin1String(".png")) ? file.chopped(4).toInt(&yOk) : 0;
        const QByteArray png = zOk && xOk && yOk ? tilePng(z, x, y) : QByteArray();
        if (png.isEmpty())
            return FakeResponse::json({ { "error", "No such tile" } }, 404);
        return FakeResponse::text(png, 200, "image/png").withHeader("Cache-Control", "max-age=86400");
    });
}

QByteArray MapTileArea::tilePng(int z, int x, int y)
{
    if (z < 0 || z > kMaxZoom || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z))
        return {};
    const QString key = QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y);
    if (const QByteArray* cached = m_pngs.object(key))
        return *cached;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    drawTile(z, x, y).save(&buffer, "PNG");
    m_pngs.insert(key, new QByteArray(png));
    return png;
}

QImage MapTileArea::drawTile(int z, int x, int y)
{
    QImage tile(kTileSize, kTileSize, QImage::Format_RGB32);
    tile.fill(QColor::fromRgba(kLand));
    QPainter painter(&tile);
    const double scale = std::exp2(z); // level-z pixels per level-0 pixel
    const auto world
        = [&](double px, double py) { return QPointF((x * kTileSize + px) / scale, (y * kTileSize + py) / scale); };

    // Lakes, the sea and parks, in 4-pixel cells.
    constexpr int kCell = 4;
    // One level-0 unit is about 156 km: lakes and bays come several kilometres across, parks
    // about one.
    const double waterScale = 12;
    const double parkScale = 90;
    for (int cy = 0; cy < kTileSize; cy += kCell) {
        for (int cx = 0; cx < kTileSize; cx += kCell) {
            const QPointF w = world(cx + kCell / 2.0, cy + kCell / 2.0);
            if (terrain(w.x(), w.y(), waterScale, 11) < 0.33)
                painter.fillRect(cx, cy, kCell, kCell, QColor::fromRgba(kWater));
            else if (terrain(w.x(), w.y(), parkScale, 23) < 0.25)
                painter.fillRect(cx, cy, kCell, kCell, QColor::fromRgba(kPark));
        }
    }

    // Highways about 9 km apart from level 7, streets about 2 km apart from level 11, in level-0
    // units so that neighbouring tiles and levels agree.
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double kHighwaySpacing = 0.06;
    constexpr double kStreetSpacing = kHighwaySpacing / 4;
    const auto drawLines = [&](bool highways, bool casing) {
        const double spacing = highways ? kHighwaySpacing : kStreetSpacing;
        const double width = (highways ? 5.0 : 2.5) + (casing ? 2.0 : 0.0);
        painter.setPen(
            QPen(QColor::fromRgba(highways ? (casing ? kHighwayCasing : kHighway) : (casing ? kStreetCasing : kStreet)),
                width, Qt::SolidLine, Qt::FlatCap));
        const QPointF from = world(-8, -8);
        const QPointF to = world(kTileSize + 8, kTileSize + 8);
        for (qint64 i = qint64(std::floor(from.x() / spacing)); i <= qint64(std::ceil(to.x() / spacing)); ++i) {
            if (!highways && i % 4 == 0)
                continue;
            const double px = i * spacing * scale - x * kTileSize;
            painter.drawLine(QPointF(px, -8), QPointF(px, kTileSize + 8));
        }
        for (qint64 j = qint64(std::floor(from.y() / spacing)); j <= qint64(std::ceil(to.y() / spacing)); ++j) {
            if (!highways && j % 4 == 0)
                continue;
            const double py = j * spacing * scale - y * kTileSize;
            painter.drawLine(QPointF(-8, py), QPointF(kTileSize + 8, py));
        }
    };
    if (z >= 11) {
        drawLines(false, true);
        drawLines(false, false);
    }
    if (z >= 7) {
        drawLines(true, true);
        drawLines(true, false);
    }

    // One place name per tile from level 8 on, centred in its block.
    if (z >= 8) {
        const quint32 h = mix(mix(quint32(z), quint32(x)), quint32(y));
        const QString name = QString::fromLatin1(kPlaces[h % (sizeof(kPlaces) / sizeof(kPlaces[0]))]);
        painter.setPen(Qt::NoPen);
        painter.setRenderHint(QPainter::Antialiasing, false);
        drawName(painter, name, QPointF(128 + int(h >> 8) % 40 - 20, 128 + int(h >> 16) % 60 - 30), 1.5);
    }
    return tile;
}
