#pragma once

#include "app/core/session/user_session.h"
#include "app/features/results/video_session_result.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"

#include <QByteArray>
#include <QDateTime>

#include <functional>

// The local server with a signed-in user ("me", a token valid for a day) for the results area.
struct ResultsFixture {
    static constexpr auto kSelf = "me";

    ApiTestFixture f;
    // An ID token valid for a day on the virtual clock.
    const QString token = FakeAuthClient::idTokenExpiringIn(24 * 3600);

    explicit ResultsFixture(bool signedIn = true)
    {
        TaskTest::waitForTask(
            UserSession::instance().saveToken(signedIn ? std::optional<QString>(token) : std::nullopt));
        UserSession::instance().saveUserId(QString::fromLatin1(kSelf));
    }
    ~ResultsFixture()
    {
        // An answer read after this test would wake its poll or retry on the next test's clock,
        // which would then run two polls; read here, it leaves them waiting on this clock, which
        // goes with the test.
        if (!ServerTime::settle())
            qWarning("ResultsFixture: a request is still on its way after the test");
        TaskTest::waitForTask(UserSession::instance().saveToken(std::nullopt));
    }
};

// The call a results page is about: room "room-1", lasting ms, with the partner Maya ("p-1"),
// ended at 21:05 on 15 January 2026.
inline VideoSessionResult callOf(qint64 ms, SessionEndReason reason = SessionEndReason::completed,
    std::optional<QString> partnerId = QStringLiteral("p-1"), std::optional<QString> name = QStringLiteral("Maya"))
{
    VideoSessionResult result;
    result.sessionId = QStringLiteral("room-1");
    result.roomId = QStringLiteral("room-1");
    result.durationMs = ms;
    result.reason = reason;
    result.partnerId = std::move(partnerId);
    result.partnerName = std::move(name);
    result.endTime = QDateTime(QDate(2026, 1, 15), QTime(21, 5));
    return result;
}

// Transcript answers.
inline const QByteArray kInsightsJson = R"({"who_you_met":{"description":"A nurse from Leeds",)"
                                        R"("what_matters_to_them":["family","music"]},)"
                                        R"("how_it_went":{"story":"You laughed a lot","connection_level":"deep",)"
                                        R"("honest_assessment":"Warm and easy"},)"
                                        R"("what_you_did_well":{"description":"You listened",)"
                                        R"("specific_example":"Tell me more"},)"
                                        R"("self_discovery":{"insight":"You light up about travel",)"
                                        R"("topics_that_lit_you_up":["travel"]},)"
                                        R"("one_thing_to_try":{"suggestion":"Ask one more question",)"
                                        R"("why_this_might_help":"It shows interest"},)"
                                        R"("if_you_connect_again":{"unexplored_topics":["books"],)"
                                        R"("questions_to_ask":["How was the trip?"]}})";
