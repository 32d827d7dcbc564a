/*
 * Serves and draws the portraits of made-up people. A request's file name is cut down to a user
 * id, checked by hasPhoto, and answered from a small cache of encoded PNGs that drawPortrait fills
 * on a miss. The picture depends on the id alone: photoSeed turns the text into a number, and
 * drawPortrait spends that number on colours and a hair style, then paints from back to front.
 * photoUrl uses the same hasPhoto check as the route, so it gives no address that the route would
 * refuse.
 */
#include "tools/fake-backend/people_photo_area.h"

#include "tests/support/png_response.h"
#include "tools/fake-backend/fake_routes.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <array>
#include <cstdlib>

FAKE_BACKEND_AREA(PeoplePhotoArea);

namespace {

// The same number for the same text on every run and machine (FNV-1a).
quint32 photoSeed(const QString& text)
{
    // Whole UTF-16 units are mixed in, which for ASCII ids is the same as going byte by byte. The
    // unsigned product wraps at 32 bits, and the hash relies on that.
    quint32 hash = 2166136261u;
    for (const QChar c : text) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

void PeoplePhotoArea::install(FakeBackend& backend)
{
    // As a storage service hands photos out: no sign-in.
    backend.server().on("GET", "/media/partners/{file}", [this](const RecordedRequest& request) {
        const QString file = request.params.value(QStringLiteral("file"));
        // "partner-ana.png" gives "partner-ana". Any other ending gives an empty id, which
        // hasPhoto refuses.
        const QString userId = file.endsWith(QLatin1String(".png")) ? file.chopped(4) : QString();
        if (!hasPhoto(userId))
            return FakeRoutes::error(404, QStringLiteral("No such photo"));
        // The cache owns the byte array and drops the least recently used beyond 64. Each entry
        // has the default cost of 1, so a new one fits and object() below finds it.
        if (!m_pngs.contains(userId))
            m_pngs.insert(userId, new QByteArray(pngBytes(drawPortrait(userId))));
        // Drawn from the id alone, so it never changes: the app may keep it as long as it likes.
        FakeResponse photo = FakeResponse::text(*m_pngs.object(userId), 200, "image/png");
        photo.withHeader("Cache-Control", "public, max-age=31536000, immutable");
        return photo;
    });
}

bool PeoplePhotoArea::hasPhoto(const QString& userId)
{
    // At least one character must follow the hyphen, so "partner-" alone has no photo.
    static const QRegularExpression madeUp(QStringLiteral("^partner-[a-z0-9-]{1,40}$"));
    return madeUp.match(userId).hasMatch();
}

QString PeoplePhotoArea::photoPath(const QString& userId)
{
    return QStringLiteral("/media/partners/%1.png").arg(userId);
}

QString PeoplePhotoArea::photoUrl(const FakeBackend& backend, const QString& userId)
{
    if (!hasPhoto(userId))
        return {};
    // photoPath starts with a slash, so the base address must not end with one.
    return backend.baseUrl().toString(QUrl::StripTrailingSlash) + photoPath(userId);
}

FakeResponse PeoplePhotoArea::portrait(const QString& userId)
{
    // Draws anew at each call, without the cache or the hasPhoto check, so any id gets a picture.
    return pngResponse(drawPortrait(userId));
}

QImage PeoplePhotoArea::drawPortrait(const QString& userId)
{
    static constexpr std::array<std::array<QRgb, 2>, 8> backdrops { {
        { 0xFFE8A87C, 0xFF6D8EA0 },
        { 0xFF9FC5A8, 0xFF4E6E81 },
        { 0xFFF2C6DE, 0xFF8E7DBE },
        { 0xFFF6D186, 0xFFCB8589 },
        { 0xFFA8D8EA, 0xFF5C7AEA },
        { 0xFFC3E6CB, 0xFF2F8F83 },
        { 0xFFFFD3B6, 0xFFFF8B94 },
        { 0xFFD4C4FB, 0xFF6A5ACD },
    } };
    static constexpr std::array<QRgb, 6> skins { 0xFFF1C7A5, 0xFFE0A983, 0xFFC68B6A, 0xFFA86B4C, 0xFF8A5236,
        0xFF5E3A26 };
    static constexpr std::array<QRgb, 6> hairs { 0xFF1E1A18, 0xFF3B2A24, 0xFF6B4226, 0xFFB5793F, 0xFFE3C07A,
        0xFF8C8C8C };
    static constexpr std::array<QRgb, 8> shirts { 0xFF2F4A6B, 0xFF7A3E48, 0xFF2E6F6A, 0xFFE07A5F, 0xFF3D405B,
        0xFF81B29A, 0xFFF2CC8F, 0xFF9B5DE5 };
    quint32 seed = photoSeed(userId);
    const auto pick = [&seed](std::size_t count) {
        const std::size_t value = seed % count;
        // Stirs the seed so that the next pick does not follow from this one: seed 10 with 8
        // choices gives 2, the seed wraps round to 774553835, and 6 choices then give 5.
        seed = seed / quint32(count) + seed * 2654435761u;
        return value;
    };
    // The order of the picks is part of the picture: adding or moving one changes people's looks,
    // while clients may still keep the old photo for a year.
    const auto& backdrop = backdrops[pick(backdrops.size())];
    const QColor skin = QColor::fromRgb(skins[pick(skins.size())]);
    const QColor hair = QColor::fromRgb(hairs[pick(hairs.size())]);
    const QColor shirt = QColor::fromRgb(shirts[pick(shirts.size())]);
    const std::size_t hairStyle = pick(4);

    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, kWidth, kHeight);
    fill.setColorAt(0, QColor::fromRgb(backdrop[0]));
    fill.setColorAt(1, QColor::fromRgb(backdrop[1]));
    painter.fillRect(picture.rect(), fill);
    painter.setPen(Qt::NoPen);
    const QPointF head(240, 300);
    // Hair behind the head: short, long to the shoulders, a bun, or curls.
    painter.setBrush(hair);
    switch (hairStyle) {
    case 0:
        painter.drawEllipse(head - QPointF(0, 22), 100, 104);
        break;
    case 1:
        painter.drawEllipse(head - QPointF(0, 14), 112, 120);
        painter.drawRoundedRect(QRectF(head.x() - 112, head.y() - 20, 224, 200), 40, 40);
        break;
    case 2:
        painter.drawEllipse(head - QPointF(0, 22), 100, 104);
        // The bun reaches down to y 198 and the hair starts at y 174, so the two join.
        painter.drawEllipse(head - QPointF(0, 150), 52, 48);
        break;
    default:
        // Nine overlapping circles in an arch: the middle one sits at y 222, the outermost at y
        // 262.
        for (int i = 0; i < 9; ++i)
            painter.drawEllipse(head + QPointF((i - 4) * 24, -78 - (i % 2) * 14 + std::abs(i - 4) * 10), 40, 40);
        break;
    }
    // The shoulders and the neck, then the face.
    painter.setBrush(shirt);
    // The centre lies below the 640-pixel edge, so only the top of the ellipse shows, from y 440
    // down.
    painter.drawEllipse(QPointF(240, 660), 210, 220);
    painter.setBrush(skin);
    painter.drawRoundedRect(QRectF(head.x() - 30, head.y() + 70, 60, 90), 24, 24);
    painter.drawEllipse(head, 86, 102);
    // A fringe over the forehead.
    painter.setBrush(hair);
    QPainterPath fringe;
    // A closed band: the first curve goes over the top from left to right, the second comes back
    // lower and leaves the forehead free.
    fringe.moveTo(head + QPointF(-88, -20));
    fringe.cubicTo(head + QPointF(-80, -120), head + QPointF(80, -120), head + QPointF(88, -20));
    fringe.cubicTo(head + QPointF(40, -70), head + QPointF(-30, -80), head + QPointF(-88, -20));
    painter.drawPath(fringe);
    // Eyes and a smile.
    painter.setBrush(QColor(0x2A, 0x1E, 0x1A));
    painter.drawEllipse(head + QPointF(-32, 6), 9, 11);
    painter.drawEllipse(head + QPointF(32, 6), 9, 11);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x7A, 0x2E, 0x2E), 6, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
    // -20 and sweeping -140 runs through the bottom, which makes a smile.
    painter.drawArc(QRectF(head.x() - 30, head.y() + 20, 60, 40), -20 * 16, -140 * 16);
    painter.end();
    return picture;
}
