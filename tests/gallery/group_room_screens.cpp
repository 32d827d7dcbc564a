#include "tests/gallery/gallery_registry.h"

#include "app/features/connect/map/location_map_picker.h"
#include "app/features/connect/map/location_map_picker_controller.h"
#include "app/features/connect/map/map_tile_loader.h"
#include "app/features/connect/map/slippy_map_view.h"
#include "app/features/connect/map/web_mercator.h"
#include "app/features/connect/rooms/create_room_controller.h"
#include "app/features/connect/rooms/create_room_form.h"
#include "app/features/connect/rooms/create_room_screen.h"
#include "app/features/connect/rooms/room_browser_controller.h"
#include "app/features/connect/rooms/room_browser_screen.h"
#include "tools/fake-backend/map_tile_area.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

const QSize kPhone(400, 820);

// The picker over the fake backend's drawing of its view, without a server.
LocationMapPicker* galleryPicker(double radius, bool searching = false, bool device = false)
{
    auto* picker = new LocationMapPicker(std::nullopt, std::nullopt, radius, nullptr);
    picker->resize(kPhone);
    const SlippyMapView* map = picker->map();
    for (const MapViewTile& tile : WebMercator::tilesForView(map->latitude(), map->longitude(), map->zoom(), kPhone)) {
        for (int up = 0; up <= 1; ++up) {
            const MapTileId id { tile.id.z - up, tile.id.x >> up, tile.id.y >> up };
            picker->tileLoader()->insert(id, MapTileArea::drawTile(id.z, id.x, id.y));
        }
    }
    picker->controller()->lookUpPlace();
    if (device)
        picker->controller()->showDevicePreview(QPointF(37.7849, -122.4294));
    if (searching)
        picker->controller()->enterSearchMode();
    return picker;
}

VideoRoom galleryRoom(const char* id, std::optional<QString> name, const char* type, qint64 count, qint64 max = 10)
{
    VideoRoom room;
    room.roomId = QString::fromLatin1(id);
    room.roomName = std::move(name);
    room.roomType = QString::fromLatin1(type);
    room.currentParticipantCount = count;
    room.maxParticipants = max;
    return room;
}

RoomBrowserScreen* galleryBrowser(const QString& text, QList<VideoRoom> rooms, bool searched)
{
    auto* screen = new RoomBrowserScreen;
    {
        // The preview stands for the search: none runs.
        const QSignalBlocker quiet(screen->searchField());
        screen->searchField()->setText(text);
    }
    if (searched)
        screen->controller()->showPreview(std::move(rooms));
    return screen;
}

} // namespace

// The map picker on its first view, with the wide range and the device's dot, and searching.
GALLERY_SCREEN("location-map-picker", kPhone, [] { return galleryPicker(10); });
GALLERY_SCREEN("location-map-picker-wide", kPhone, [] { return galleryPicker(30, false, true); });
GALLERY_SCREEN("location-map-picker-search", kPhone, [] { return galleryPicker(5, true); });

// The room browser before a search, with rooms (one full, one unnamed, one of an unlisted type)
// and with none.
GALLERY_SCREEN("room-browser", kPhone, [] { return galleryBrowser(QString(), {}, false); });
GALLERY_SCREEN("room-browser-results", kPhone, [] {
    return galleryBrowser(QStringLiteral("grace"),
        { galleryRoom("r1", QStringLiteral("Grace Community Church"), "GROUP", 12, 50),
            galleryRoom("r2", QStringLiteral("Grace Youth Night"), "GROUP", 10),
            galleryRoom("r3", std::nullopt, "INTEREST_BASED", 3),
            galleryRoom("r4", QStringLiteral("grace and truth fellowship of the greater valley area"), "PRIVATE", 1) },
        true);
});
GALLERY_SCREEN("room-browser-none", kPhone, [] { return galleryBrowser(QStringLiteral("zion"), {}, true); });

// Creating a group: the form, its "How it works" panel open, and the created view.
GALLERY_SCREEN("create-room", kPhone, [] { return new CreateRoomScreen; });
GALLERY_SCREEN("create-room-how-it-works", kPhone, [] {
    auto* screen = new CreateRoomScreen;
    screen->form()->nameField()->setText(QStringLiteral("Grace Church"));
    screen->form()->howItWorksButton()->click();
    return screen;
});
GALLERY_SCREEN("create-room-created", kPhone, [] {
    auto* screen = new CreateRoomScreen;
    screen->form()->nameField()->setText(QStringLiteral("Grace Church"));
    screen->controller()->showCreated(QStringLiteral("abcdef12-3456-4000-8000-000000000001"));
    return screen;
});
