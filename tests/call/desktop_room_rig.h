#pragma once

#include "app/core/session/user_session.h"
#include "app/features/call/desktop_room/desktop_video_room_screen.h"
#include "app/features/coins/extension_modal.h"
#include "app/services/call/meeting_page_script.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_meeting_page.h"
#include "tests/support/log_capture.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

// The desktop room on a signed-in user's navigator, over the fake backend, the recording web view
// and the virtual clock: "home", a screen in between, then the room. The page's side is played by
// posting its events; what the room sends the partner is read back from the page's scripts.
struct DesktopRoomRig {
    static constexpr auto kPartnerAttendee = "partner-attendee-1";

    ApiTestFixture api;
    LogCapture log;
    FakeMeetingPagePlugin* pages = FakeMeetingPagePlugin::install();
    // Every script the room ran in its page, kept after the page has gone with the room (and
    // until the room has gone with the navigator).
    QStringList scripts;
    RootNavigator root;
    QPointer<DesktopVideoRoomScreen> screen;

    explicit DesktopRoomRig(std::optional<QString> matchedUserId = QStringLiteral("partner-maya"),
        std::optional<MatchmakingSearch> search = std::nullopt)
    {
        TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(3 * 24 * 3600)));
        UserSession::instance().saveUserId(QStringLiteral("user-me"));
        api.server.on("POST", "/video/room/join", FakeResponse::json(meetingCredentialsSample()));
        api.server.on("POST", "/video/room/leave", FakeResponse::json({ { "success", true } }));
        root.navigator.push(new QLabel(QStringLiteral("between")));
        screen = new DesktopVideoRoomScreen(QStringLiteral("room-42"), QStringLiteral("id-token-1"),
            std::move(matchedUserId), QStringLiteral("Maya"), true, false, std::move(search));
        root.navigator.resize(800, 900);
        page()->onScript = [this](const QString& script) { scripts << script; };
        root.navigator.push(screen);
        root.navigator.show();
    }

    DesktopVideoRoomController& room() const { return *screen->controller(); }
    FakeMeetingPageHost* page() const { return pages->host; }
    void post(const QString& message) const { page()->post(message); }

    QStringList scriptsStartingWith(const QString& prefix) const
    {
        QStringList found;
        for (const QString& script : scripts)
            if (script.startsWith(prefix))
                found << script;
        return found;
    }
    int count(const QString& script) const { return int(scripts.count(script)); }
    // Whether the room ran these scripts one after the other.
    bool ranInOrder(const QStringList& run) const
    {
        for (qsizetype i = 0; i + run.size() <= scripts.size(); ++i)
            if (scripts.mid(i, run.size()) == run)
                return true;
        return false;
    }

    // "ready", the backend's join, a successful join result and "connected"; the partner too
    // unless told otherwise.
    bool join(bool withPartner = true)
    {
        post(QStringLiteral(R"({"event":"ready"})"));
        if (!QTest::qWaitFor([&] { return !scriptsStartingWith(QStringLiteral("initMeeting(")).isEmpty(); }))
            return false;
        post(QStringLiteral(R"({"event":"initResult","success":true})"));
        post(QStringLiteral(R"({"event":"connected","value":true})"));
        if (withPartner)
            post(
                QStringLiteral(R"({"event":"attendeeJoined","attendeeId":"%1"})").arg(QLatin1String(kPartnerAttendee)));
        return room().isInCall();
    }

    // A data message from the partner: one envelope of type with data.
    void receive(const QString& type, const Json& data = Json::object()) const
    {
        const Json envelope { { "type", type.toStdString() }, { "data", data }, { "timestamp", 1 } };
        receiveText(QString::fromStdString(envelope.dump()));
    }
    void receiveText(const QString& text) const
    {
        const Json event { { "event", "dataMessage" }, { "topic", "chat" }, { "senderId", kPartnerAttendee },
            { "data", text.toStdString() } };
        post(QString::fromStdString(event.dump()));
    }

    // The envelopes the room sent through the page, in order.
    QList<Json> sent() const
    {
        const QString head = QStringLiteral("sendDataMsg('chat', '");
        QList<Json> envelopes;
        for (const QString& script : scriptsStartingWith(head)) {
            const QString literal = script.mid(head.size(), script.size() - head.size() - 2);
            QString text;
            for (qsizetype i = 0; i < literal.size(); ++i) {
                QChar c = literal.at(i);
                if (c == QLatin1Char('\\') && i + 1 < literal.size()) {
                    c = literal.at(++i);
                    c = c == QLatin1Char('n') ? QLatin1Char('\n') : c == QLatin1Char('r') ? QLatin1Char('\r') : c;
                }
                text += c;
            }
            envelopes << Json::parse(text.toStdString());
        }
        return envelopes;
    }
    QList<Json> sentOfType(const char* type) const
    {
        QList<Json> found;
        for (const Json& envelope : sent())
            if (envelope.value("type", "") == type)
                found << envelope;
        return found;
    }

    // The extension sheet while it is the top route.
    ExtensionModal* sheet() const
    {
        const NavigatorRoute* top = root.navigator.topRoute();
        return top ? qobject_cast<ExtensionModal*>(top->widget()) : nullptr;
    }
    template <class Screen> Screen* top() const { return qobject_cast<Screen*>(root.navigator.currentScreen()); }

    // Moves virtual time on, standing still while an answer of the local server is on its way.
    void runFor(qint64 ms) { QVERIFY2(ServerTime::run(api.clock, ms), "the local server did not answer in time"); }
    bool runUntil(const std::function<bool()>& done, qint64 maxMs = 5000)
    {
        return ServerTime::runUntil(api.clock, done, maxMs);
    }
};
