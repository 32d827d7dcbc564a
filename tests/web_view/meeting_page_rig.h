#pragma once

#include "app/features/call/desktop_room/desktop_video_room_controller.h"
#include "app/platform/plugin_registry.h"
#include "host/meeting_page/web_engine_meeting_page.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/meeting_samples.h"

#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

// A desktop room over the fake backend whose page runs in the real web view. The backend hands out
// meeting credentials whose signalling address is signalingUrl.
struct MeetingPageRig {
    ApiTestFixture api;
    LogCapture log;
    std::unique_ptr<DesktopVideoRoomController> controller;
    int closes = 0;

    explicit MeetingPageRig(const QString& signalingUrl)
    {
        PluginRegistry::instance().registerPlugin(std::make_unique<WebEngineMeetingPagePlugin>());
        nlohmann::ordered_json credentials = meetingCredentialsSample();
        credentials["meeting"]["MediaPlacement"]["SignalingUrl"] = signalingUrl.toStdString();
        api.server.on("POST", "/video/room/join", FakeResponse::json(credentials));
        controller = std::make_unique<DesktopVideoRoomController>(
            DesktopRoomInputs { .roomId = QStringLiteral("room-42"), .token = QStringLiteral("id-token-1") });
        // The room goes: closed for the browser, or ended into the results.
        QObject::connect(
            controller.get(), &DesktopVideoRoomController::closeRequested, controller.get(), [this] { ++closes; });
        QObject::connect(controller.get(), &DesktopVideoRoomController::ended, controller.get(), [this] { ++closes; });
        controller->initWebView();
        QWidget* view = controller->page()->view();
        view->resize(640, 480);
        view->show();
    }

    ~MeetingPageRig() { controller.reset(); }

    QWebEnginePage* webPage() const { return static_cast<WebEngineMeetingPage*>(controller->page())->page(); }

    // The value of a script in the page; none when it did not answer in time.
    std::optional<QVariant> evaluate(const QString& script) const
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        webPage()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
        (void)QTest::qWaitFor([&] { return result->has_value(); }, 10'000);
        return *result;
    }

    int linesContaining(const QString& text) const
    {
        int count = 0;
        for (const QString& line : log.lines())
            count += line.contains(text) ? 1 : 0;
        return count;
    }
};
