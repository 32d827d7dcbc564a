/*
 * Builds pictures of the desktop video room at five moments of a call, and of the chat history
 * sheet laid over a call. A real room screen runs against a local fake HTTP server and a fake
 * meeting page, and roomAt drives it by posting the JSON events such a page would send. The phases
 * share one script: each posts events up to its own moment and returns early. The backend, the
 * page plugin and the user session must be in place before the room is created.
 */
#include "tests/gallery/gallery_registry.h"

#include "tests/gallery/gallery_helpers.h"

#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/call/desktop_room/desktop_chat_history_sheet.h"
#include "app/features/call/desktop_room/desktop_room_features.h"
#include "app/features/call/desktop_room/desktop_video_room_screen.h"
#include "app/features/call/in_call/chat_feature.h"
#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_meeting_page.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/task_helpers.h"
#include "tests/support/virtual_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>

namespace {

// The local backend of the room's join and frame checks, once for the gallery.
FakeHttpServer& roomBackend()
{
    // Initialised on the first call only. The server is not deleted, so it stays up for every room
    // built later in the process.
    static FakeHttpServer* server = [] {
        auto* s = new FakeHttpServer;
        s->listen();
        s->on("POST", "/video/room/join", FakeResponse::json(meetingCredentialsSample()));
        s->on("POST", "/safety/analyze-frame",
            FakeResponse::json({ { "strike_count", 2 }, { "max_strikes", 3 }, { "cadence_seconds", 10 },
                { "message", "Please keep your camera on your face" }, { "ban_applied", false } }));
        return s;
    }();
    // Set on every call and not just the first, so the room reaches this server even if another
    // screen has changed the override in between.
    EnvConfig::setApiBaseUrlOverride(server->baseUrl().toString());
    return *server;
}

enum class RoomPhase { connecting, waitingForPartner, inCall, strike, error };

// The room at a phase, over a recording page whose view shows a drawn partner.
QWidget* roomAt(RoomPhase phase)
{
    roomBackend();
    FakeMeetingPagePlugin* pages = FakeMeetingPagePlugin::install();
    UserSession::instance().saveUserId(QStringLiteral("gallery-user"));
    // Blocks until the token is stored, so the room starts with a signed-in user. The token lasts
    // 86,400 seconds, one day.
    TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(24 * 3600)));
    auto* screen = new DesktopVideoRoomScreen(QStringLiteral("room-42"), QStringLiteral("gallery-token"),
        QStringLiteral("partner-maya"), QStringLiteral("Maya"), true, false);
    // At 2000 by 2000 the picture more than covers the 900 by 700 room. The waiting phase goes
    // without it, as no partner has joined yet.
    if (phase != RoomPhase::waitingForPartner) {
        auto* video = new GalleryCameraPicture;
        video->setParent(pages->host->view());
        video->resize(2000, 2000);
    }
    if (phase == RoomPhase::connecting)
        return screen;
    FakeMeetingPageHost* page = pages->host;
    page->post(QStringLiteral(R"({"event":"ready"})"));
    // Waits until the room has answered "ready" by running a script in the page. The initResult
    // posted next is a reply to that, so it must not come first.
    galleryPumpUntil([page] { return !page->scripts.isEmpty(); });
    if (phase == RoomPhase::error) {
        page->post(QStringLiteral(R"({"event":"initResult","success":false,"error":"NotAllowedError"})"));
        return screen;
    }
    page->post(QStringLiteral(R"({"event":"initResult","success":true})"));
    page->post(QStringLiteral(R"({"event":"connected","value":true})"));
    if (phase == RoomPhase::waitingForPartner)
        return screen;
    page->post(QStringLiteral(R"({"event":"attendeeJoined","attendeeId":"partner-attendee-1"})"));
    for (const char* text : { "Hi! Where are you calling from?", "Austin, and you?" }) {
        // The chat envelope is serialised to a string and placed in the event's data field, so the
        // message is JSON inside JSON and gets decoded twice.
        const Json envelope { { "type", "chat" }, { "data", { { "text", text } } }, { "timestamp", 1 } };
        const Json event { { "event", "dataMessage" }, { "senderId", "partner-attendee-1" },
            { "data", envelope.dump() } };
        page->post(QString::fromStdString(event.dump()));
    }
    ChatFeature& chat = screen->features()->chat();
    // The user's own line goes through the normal send path, so it joins the two received messages
    // as it would in a call.
    chat.setInput(QStringLiteral("Near Lisbon!"));
    chat.sendChatMessage();
    if (phase == RoomPhase::inCall) {
        // Opens the chat by setting its state directly, with nothing unread and an empty input.
        chat.showMessages = true;
        chat.unreadCount = 0;
        screen->features()->chat().setInput(QString());
    } else {
        // The captured frame stands for one sent to the analyze-frame route, whose canned reply
        // reports two strikes of three. That reply arrives asynchronously, hence the wait for the
        // message.
        page->post(QStringLiteral(R"({"event":"frameCaptured","frame":"/9j/4AAQ"})"));
        galleryPumpUntil([screen] { return screen->features()->strikeMessage().has_value(); });
    }
    // Only the in-call and strike phases get this far; the others have returned above.
    screen->controller()->toggleControlsExpanded();
    return screen;
}

// The chat-history sheet over a dimmed call, both sides of a short chat.
class ChatHistoryOverCall : public QWidget {
public:
    ChatHistoryOverCall()
    {
        // Created before the sheet, so the sheet is stacked above it.
        m_video = new GalleryCameraPicture;
        m_video->setParent(this);
        m_sheet = new DesktopChatHistorySheet(
            { { .sender = QStringLiteral("Maya"), .text = QStringLiteral("Hi! Where are you calling from?") },
                { .sender = QStringLiteral("Alex"), .text = QStringLiteral("Near Lisbon, by the sea. You?") },
                { .sender = QStringLiteral("Maya"),
                    .text = QStringLiteral("Austin! It's been sunny all week, I spent the weekend on the lake.") },
                { .sender = QStringLiteral("Alex"), .text = QStringLiteral("That sounds lovely.") } },
            QStringLiteral("Alex"), this);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        m_video->setGeometry(rect());
        const int height = m_sheet->sizeHint().height();
        // Anchors the sheet to the bottom edge at its preferred height: in a 700 px widget a 300
        // px sheet starts at y = 400. The local height hides the method, hence this->height().
        m_sheet->setGeometry(0, this->height() - height, width(), height);
    }

private:
    GalleryCameraPicture* m_video;
    DesktopChatHistorySheet* m_sheet;
};

} // namespace

// The desktop room (dark at any hour): joining with the controls already over it, waiting for the
// partner, in a call with the chat open, a moderation warning, and a join that failed.
GALLERY_SCREEN("desktop-room-screen-connecting", QSize(900, 700), [] { return roomAt(RoomPhase::connecting); });
GALLERY_SCREEN(
    "desktop-room-screen-waiting-for-partner", QSize(900, 700), [] { return roomAt(RoomPhase::waitingForPartner); });
GALLERY_SCREEN("desktop-room-screen-in-call", QSize(900, 700), [] { return roomAt(RoomPhase::inCall); });
GALLERY_SCREEN("desktop-room-screen-strike", QSize(900, 700), [] { return roomAt(RoomPhase::strike); });
GALLERY_SCREEN("desktop-room-screen-error", QSize(900, 700), [] { return roomAt(RoomPhase::error); });
GALLERY_SCREEN("desktop-room-chat-history", QSize(900, 700), [] { return new ChatHistoryOverCall; });
