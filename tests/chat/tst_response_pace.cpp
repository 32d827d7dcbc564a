/*
 * Drives ResponsePaceSettingsState against a fake server and compares three places that must
 * agree: the level shown, the level in Preferences, and the levels sent in PUT requests. Loading
 * turns whatever the backend answers into a valid level, while saving shows the choice at once and
 * takes it back on refusal. Preferences is shared by the tests, so a test that reads it back
 * stores a known level first. Time is the fixture's clock, which has to be advanced for delayed
 * replies to arrive.
 */
#include "app/core/session/user_session.h"
#include "app/features/chat/response_pace_level.h"
#include "app/features/chat/response_pace_settings_state.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/task_helpers.h"

#include <QTest>

namespace {

const QString kPaceKey = QString::fromLatin1(ResponsePaceLevel::kStorageKey);

// No level removes the key altogether, which getInt can tell apart from a stored 0, the level
// "Very Brief".
void storePace(std::optional<int> level)
{
    if (level)
        Preferences::instance().setInt(kPaceKey, *level);
    else
        Preferences::instance().remove(kPaceKey);
}

} // namespace

class TestResponsePace : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and again before every data row, so the token
    // is saved anew for each of them.
    void init() { TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(600))); }

    void levelNames()
    {
        QStringList names;
        for (const ResponsePaceLevel& level : ResponsePaceLevel::all())
            names.append(level.name);
        QCOMPARE(names, (QStringList { "Very Brief", "Brief", "Balanced", "Detailed" }));
        QCOMPARE(ResponsePaceLevel::of(0).description,
            QStringLiteral("1\u20132 sentences. Crisp check\u2011ins and light acknowledgments."));
        // An index outside 0 to 3 gives "Balanced" instead of reading past the list.
        QCOMPARE(ResponsePaceLevel::of(9).name, QStringLiteral("Balanced"));
    }

    // The backend's level is cut to its integer part; anything else (another value, one out of
    // range, no level, no answer) shows "Balanced", and the level shown is stored.
    void loading_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        QTest::newRow("3") << QByteArray(R"({"preferences":{"response_pace_level":3}})") << 200 << "Detailed" << 3;
        // Cut, not rounded: 2.9 becomes 2, where rounding would give 3, "Detailed".
        QTest::newRow("2.9") << QByteArray(R"({"preferences":{"response_pace_level":2.9}})") << 200 << "Balanced" << 2;
        QTest::newRow("1.5") << QByteArray(R"({"preferences":{"response_pace_level":1.5}})") << 200 << "Brief" << 1;
        QTest::newRow("0") << QByteArray(R"({"preferences":{"response_pace_level":0}})") << 200 << "Very Brief" << 0;
        QTest::newRow("7") << QByteArray(R"({"preferences":{"response_pace_level":7}})") << 200 << "Balanced" << 2;
        QTest::newRow("-1") << QByteArray(R"({"preferences":{"response_pace_level":-1}})") << 200 << "Balanced" << 2;
        // Narrowed to 32 bits this number would be 1 and pass as "Brief", so the range has to be
        // checked before the value becomes an int.
        QTest::newRow("2^32 + 1, no int")
            << QByteArray(R"({"preferences":{"response_pace_level":4294967297}})") << 200 << "Balanced" << 2;
        // The low 32 bits are 3, so a careless narrowing would show "Detailed".
        QTest::newRow("-(2^32) + 3, no int")
            << QByteArray(R"({"preferences":{"response_pace_level":-4294967293}})") << 200 << "Balanced" << 2;
        QTest::newRow("2^64 - 1") << QByteArray(R"({"preferences":{"response_pace_level":18446744073709551615}})")
                                  << 200 << "Balanced" << 2;
        QTest::newRow("text") << QByteArray(R"({"preferences":{"response_pace_level":"3"}})") << 200 << "Balanced" << 2;
        QTest::newRow("missing") << QByteArray(R"({"preferences":{}})") << 200 << "Balanced" << 2;
        QTest::newRow("error") << QByteArray(R"({"message":"down"})") << 500 << "Balanced" << 2;
        // Status 0 is this table's own mark for a dropped connection; loading() turns it into
        // FakeResponse::drop().
        QTest::newRow("no answer") << QByteArray() << 0 << "Balanced" << 2;
    }
    void loading()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        ApiTestFixture f;
        // Level 1 differs from the fallback 2, so the "Balanced" rows also prove that the fallback
        // replaces what was stored before.
        storePace(1);
        f.server.on(
            "GET", "/user/preferences", status == 0 ? FakeResponse::drop() : FakeResponse::rawJson(reply, status));
        ResponsePaceSettingsState state;
        // The load is started without waiting for it, because the loop below has to move the clock
        // while it runs. A delay inside the load then passes in steps of 1000 without real
        // waiting.
        TaskTest::Running<void> loading(state.load());
        QVERIFY(QTest::qWaitFor([&] {
            f.clock.advance(1000);
            return loading.done();
        }));
        QCOMPARE(ResponsePaceLevel::of(state.level()).name, shown);
        QCOMPARE(Preferences::instance().getInt(kPaceKey), std::optional<qint64>(stored));
    }

    // A save the backend refuses is shown and not stored, and the level goes back to the one the
    // backend holds; an accepted one is stored.
    void saving()
    {
        ApiTestFixture f;
        storePace(2);
        // Answers are used in order: the first PUT is refused with 400, the second is accepted.
        f.server.onSequence("PUT", "/user/preferences",
            { FakeResponse::rawJson(R"({"message":"nope"})", 400), FakeResponse::rawJson(R"({"success":true})") });
        ResponsePaceSettingsState state;
        TaskTest::waitForTask(state.load());
        // Saving rounds where loading cuts: 0.6 goes out as 1, as the recorded request shows
        // further down. After the refusal the level is 2 again, and Preferences still holds 2.
        TaskTest::waitForTask(state.save(0.6));
        QCOMPARE(state.level(), 2);
        QVERIFY(state.saveFailed());
        QCOMPARE(state.failureText(), QStringLiteral("Couldn't save that pace. It stays at Balanced."));
        QVERIFY(!state.isSaving());
        QCOMPARE(Preferences::instance().getInt(kPaceKey), std::optional<qint64>(2));
        QCOMPARE(WireJson::text(f.server.requestsTo("/user/preferences", "PUT").first().json()["response_pace_level"]),
            QStringLiteral("1"));

        // Above the range a save is clamped to the top level, so 7.0 becomes 3, unlike a loaded 7,
        // which falls back to 2. Success must also clear the failure left by the save before.
        TaskTest::waitForTask(state.save(7.0));
        QCOMPARE(state.level(), 3);
        QVERIFY(!state.saveFailed());
        QVERIFY(state.failureText().isEmpty());
        QCOMPARE(Preferences::instance().getInt(kPaceKey), std::optional<qint64>(3));
    }

    // Moves made while a save is on its way: the ring shows until the last is saved, the saves go
    // one after the other, a level passed over is never sent, and the level chosen last is the one
    // kept on the backend and locally. When that last save is refused, the level goes back to the
    // one saved before it.
    void overlappingSaves_data()
    {
        QTest::addColumn<bool>("lastRefused");
        QTest::addColumn<int>("kept");
        QTest::newRow("all accepted") << false << 3;
        // Falls back to 0, the level of the accepted first save, and not to the 2 that was stored
        // before any of them.
        QTest::newRow("the last refused") << true << 0;
    }
    void overlappingSaves()
    {
        QFETCH(bool, lastRefused);
        QFETCH(int, kept);
        ApiTestFixture f;
        storePace(2);
        int answered = 0;
        f.server.on("PUT", "/user/preferences", [&](const RecordedRequest&) {
            // Requests are counted just in the refused row, as && skips the increment otherwise.
            // Two PUTs are expected, so the second is the last.
            const bool refuse = lastRefused && ++answered == 2;
            return (refuse ? FakeResponse::rawJson(R"({"message":"nope"})", 500)
                           : FakeResponse::rawJson(R"({"success":true})"))
                .after(100);
        });
        ResponsePaceSettingsState state;
        QList<bool> saving;
        // Records the saving state at every change, so a ring that went off between two saves
        // would leave an extra false in the list.
        connect(&state, &ResponsePaceSettingsState::changed, &state, [&] { saving << state.isSaving(); });
        // Level 0 is sent at once. Level 1 waits behind it and is replaced by 3 before its turn
        // comes, which leaves "0" and "3" as the requests sent.
        TaskTest::Running<void> first(state.save(0));
        TaskTest::Running<void> second(state.save(1));
        TaskTest::Running<void> third(state.save(3));
        QCOMPARE(state.level(), 3);
        QVERIFY(QTest::qWaitFor([&] {
            f.clock.advance(50);
            // The first task alone is not enough to stop on, since the state may still be saving a
            // later choice.
            return first.done() && !state.isSaving();
        }));
        QVERIFY(second.done() && third.done());
        QCOMPARE(saving.count(false), 1);
        QCOMPARE(saving.last(), false);
        QStringList sent;
        for (const RecordedRequest& put : f.server.requestsTo("/user/preferences", "PUT"))
            sent << WireJson::text(put.json()["response_pace_level"]);
        QCOMPARE(sent, (QStringList { "0", "3" }));
        QCOMPARE(state.level(), kept);
        QCOMPARE(state.saveFailed(), lastRefused);
        QCOMPARE(Preferences::instance().getInt(kPaceKey), std::optional<qint64>(kept));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestResponsePace)
#include "tst_response_pace.moc"
