/*
 * Drives the username change screen through its text field and confirm button, with a fake server
 * answering the handle checks and the change itself. Typing sets a status at once, the debounce
 * runs on the fixture's clock, and the answer then arrives through the event loop, so cases type,
 * advance the clock and poll for a status, in that order. The task returned by the push ends when
 * the screen closes and carries the stored handle. The last case leaves the screen out and calls
 * UserService against a local FakeBackend.
 */
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/account/username_change_screen.h"
#include "app/services/api/user_service.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

namespace {

using Json = nlohmann::ordered_json;
using Status = UsernameChangeScreen::AvailabilityStatus;

} // namespace

// Qt Test runs all cases on one object, so the members are rebuilt in init() and open() and
// released in cleanup().
class TestUsernameChangeScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    std::unique_ptr<RootNavigator> m_root;
    // Usable only after open(), which sets it; input(), confirm() and waitForStatus() all go
    // through it.
    UsernameChangeScreen* m_screen = nullptr;
    // The pending result of the push: not done while the screen is open, then the value it closed
    // with.
    std::optional<TaskTest::Running<QVariant>> m_result;

    QLineEdit* input() const { return WidgetTest::find<QLineEdit>(m_screen, QStringLiteral("usernameInput")); }
    QAbstractButton* confirm() const
    {
        return WidgetTest::find<QAbstractButton>(m_screen, QStringLiteral("confirmButton"));
    }
    // Lists the handles in the order they were asked for, repeats included, so a second check of
    // the same text shows up as a second entry.
    QStringList checkedHandles() const
    {
        QStringList handles;
        for (const RecordedRequest& request : m_f->server.requestsTo(QStringLiteral("/handle/check"), "GET"))
            handles << request.queryValue(QStringLiteral("handle"));
        return handles;
    }
    void open(const QString& current = QStringLiteral("maya.k"))
    {
        m_screen = new UsernameChangeScreen(current);
        // The push ends only when the screen closes, so it is started and kept; awaiting it here
        // would block the case.
        m_result = TaskTest::start(m_root->navigator.push(m_screen));
        m_root->navigator.show();
    }
    // The field's new text, as if typed, then the debounce's wait.
    void typeAndWait(const QString& text)
    {
        // Keys go in at the cursor and do not replace what is there. Cases that want a fresh
        // handle clear the field first, since open() fills it with the current one.
        QTest::keyClicks(input(), text);
        m_f->clock.advance(UsernameChangeScreen::kDebounceMs);
    }
    void answerChecks(bool available, const std::optional<QString>& reason = std::nullopt)
    {
        // The reason key is sent either way, as JSON null when there is no reason.
        m_f->server.on("GET", "/handle/check",
            FakeResponse::json({ { "available", available }, { "reason", reason ? Json(*reason) : Json(nullptr) } }));
    }
    bool waitForStatus(Status status) const
    {
        // Advancing the clock only sends the check. The reply needs the event loop to turn, which
        // the polling provides.
        return WidgetTest::waitFor([this, status] { return m_screen->status() == status; });
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        // There are two sources of a token, the auth client and the saved session;
        // withoutATokenTheCheckEndsInAnError() has to clear both.
        m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        TaskTest::waitForTask(UserSession::instance().saveToken(QStringLiteral("token-1")));
        m_root = std::make_unique<RootNavigator>();
    }
    void cleanup()
    {
        // The order matters: the pending result goes before the navigator it came from, and the
        // fixture with its server and clock goes last, as the screen uses them.
        m_result.reset();
        m_root.reset();
        m_f.reset();
    }

    void opensWithTheCurrentHandleAndNothingToConfirm()
    {
        open();
        QCOMPARE(input()->text(), QStringLiteral("maya.k"));
        QCOMPARE(m_screen->status(), Status::idle);
        QVERIFY(!WidgetTest::find(m_screen, QStringLiteral("usernameStatus"))->isVisible());
        QVERIFY(!confirm()->isEnabled());
        // The handle filled in by open() must not start a check by itself. The wait proves this
        // only as long as it is longer than kDebounceMs.
        m_f->clock.advance(2000);
        QCOMPARE(m_f->server.requestCount(), 0);
    }

    // Same, too short, checking after the debounce, then the backend's answer.
    void theStatusesFollowTheTyping()
    {
        answerChecks(true);
        open(QStringLiteral("maya"));
        input()->selectAll();
        // Typing over the selection replaces the text letter by letter, and the fourth letter
        // makes it long enough to check. The clock stands still, so no request goes out yet.
        QTest::keyClicks(input(), QStringLiteral("Maya"));
        QCOMPARE(m_screen->status(), Status::checking); // case counts
        // Going back to the current handle also drops the check that was waiting: "Maya" does not
        // appear among the checked handles below.
        input()->setText(QStringLiteral("maya"));
        QCOMPARE(m_screen->status(), Status::sameAsCurrent);
        QCOMPARE(m_screen->statusText(), QStringLiteral("Same as current username"));
        input()->clear();
        QTest::keyClicks(input(), QStringLiteral("abc"));
        QCOMPARE(m_screen->status(), Status::tooShort);
        QCOMPARE(m_screen->statusText(), QStringLiteral("At least 4 characters"));
        // Time passes with three letters in the field, and the count of 0 further down shows that
        // a handle that is too short is not sent.
        m_f->clock.advance(2000);
        QTest::keyClicks(input(), QStringLiteral("d"));
        QCOMPARE(m_screen->statusText(), QStringLiteral("Checking..."));
        QVERIFY(!confirm()->isEnabled());
        // One millisecond short of the debounce nothing may be sent; the single millisecond after
        // it sends the check.
        m_f->clock.advance(UsernameChangeScreen::kDebounceMs - 1);
        // Gives a request sent too early the time to reach the server; without this the count of 0
        // would prove little.
        QVERIFY(ServerTime::settle());
        QCOMPARE(m_f->server.requestCount(), 0);
        m_f->clock.advance(1);
        QVERIFY(waitForStatus(Status::available));
        QCOMPARE(checkedHandles(), QStringList { QStringLiteral("abcd") });
        QCOMPARE(m_screen->statusText(), QStringLiteral("Available"));
        QVERIFY(confirm()->isEnabled());

        // Moving the cursor asks again, and the button waits for the answer.
        input()->setCursorPosition(1);
        // The text is still "abcd", yet the status falls back to checking, and the same handle is
        // asked for a second time.
        QCOMPARE(m_screen->status(), Status::checking);
        QVERIFY(!confirm()->isEnabled());
        m_f->clock.advance(UsernameChangeScreen::kDebounceMs);
        QVERIFY(waitForStatus(Status::available));
        QCOMPARE(checkedHandles().size(), 2);
    }

    // A handle that is not available shows the answer's reason as given, "Already taken" when
    // there is none.
    void aTakenHandleShowsTheReason_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no reason") << QString() << "Already taken";
        QTest::newRow("a word") << "taken"
                                << "taken";
        QTest::newRow("a code") << "invalid_format"
                                << "invalid_format";
        QTest::newRow("a sentence") << "Handles may not start with a dot"
                                    << "Handles may not start with a dot";
    }
    void aTakenHandleShowsTheReason()
    {
        QFETCH(QString, reason);
        QFETCH(QString, shown);
        answerChecks(false, reason.isEmpty() ? std::nullopt : std::optional<QString>(reason));
        open();
        input()->clear();
        typeAndWait(QStringLiteral("jonah"));
        QVERIFY(waitForStatus(Status::taken));
        QCOMPARE(m_screen->statusText(), shown);
    }

    // An answer for a handle the field no longer holds is dropped, even when it comes last.
    void aLateAnswerForAnOldHandleIsDropped()
    {
        // A QPointer turns null if the writer is destroyed, so the wait below sees a live reply or
        // none.
        QPointer<ResponseWriter> held;
        m_f->server.on("GET", "/handle/check", [&held](const RecordedRequest& request) {
            // The check for "alice" stays open until the case writes its reply; any other handle
            // is refused at once.
            if (request.queryValue(QStringLiteral("handle")) == QLatin1String("alice"))
                return FakeResponse::manual(
                    [&held](ResponseWriter* writer) { held = writer; }, 200, "application/json");
            return FakeResponse::json({ { "available", false }, { "reason", "taken" } });
        });
        open();
        input()->clear();
        typeAndWait(QStringLiteral("alice"));
        // The request has to arrive before more is typed, both to have a reply to hold back and to
        // make it the older of the two.
        QVERIFY(WidgetTest::waitFor([&held] { return !held.isNull(); }));
        // Added at the end of "alice", this makes "alice2", whose refusal comes in while the first
        // reply is still held.
        typeAndWait(QStringLiteral("2"));
        QVERIFY(waitForStatus(Status::taken));
        // The old reply says available, the opposite of the current status, so applying it would
        // show. Settling gives it time to be read before the status is checked again.
        held->write(R"({"available":true})");
        held->finish();
        QVERIFY(ServerTime::settle());
        QCOMPARE(m_screen->status(), Status::taken);
        QCOMPARE(checkedHandles(), (QStringList { QStringLiteral("alice"), QStringLiteral("alice2") }));
    }

    // Typed or pasted, characters outside the set are dropped and the field stops at 30.
    void onlyAllowedCharactersCanBeEntered_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("space, at, hyphen") << "a b@c-d"
                                           << "abcd";
        QTest::newRow("dot and underscore") << "jo.n_ah9"
                                            << "jo.n_ah9";
        // The accented letter and the emoji are dropped whole, and the plain letters around them
        // close up to "zox".
        QTest::newRow("accents and emoji") << QString::fromUtf8("zoë🙂x") << "zox";
        // One character over the limit: the last is cut off and the other 30 stay.
        QTest::newRow("31 characters") << QString(31, QLatin1Char('a')) << QString(30, QLatin1Char('a'));
    }
    void onlyAllowedCharactersCanBeEntered()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        open();
        input()->clear();
        // Pasting brings the text in as one piece, while the key clicks further down bring it in
        // character by character. Both have to pass the same filter.
        QGuiApplication::clipboard()->setText(typed);
        input()->paste();
        QCOMPARE(input()->text(), kept);
        input()->clear();
        QTest::keyClicks(input(), QStringLiteral("a b-c@"));
        QCOMPARE(input()->text(), QStringLiteral("abc"));
        // The static function has to agree with what the field kept, including the cut at 30.
        QCOMPARE(UsernameChangeScreen::allowedHandleText(typed), kept);
    }

    // Without a session the check ends instead of spinning.
    void withoutATokenTheCheckEndsInAnError()
    {
        TaskTest::waitForTask(UserSession::instance().saveToken(std::nullopt));
        m_f->auth->signOutLocally();
        // The server would answer "available", so the error status and the count of 0 show that
        // the check ended before a request was made.
        answerChecks(true);
        open();
        input()->clear();
        typeAndWait(QStringLiteral("newname"));
        QVERIFY(waitForStatus(Status::error));
        QCOMPARE(m_screen->statusText(), QStringLiteral("Could not check availability"));
        QCOMPARE(m_f->server.requestCount(), 0);
    }

    void aFailedCheckSaysSo()
    {
        // The reply's own text is not shown for a failed check; aRefusedChangeShowsWhy() expects
        // the opposite for a 429 on the change itself.
        m_f->server.on("GET", "/handle/check", FakeResponse::json({ { "error", "Slow down" } }, 429));
        open();
        input()->clear();
        typeAndWait(QStringLiteral("newname"));
        QVERIFY(waitForStatus(Status::error));
        QCOMPARE(m_screen->statusText(), QStringLiteral("Could not check availability"));
    }

    // A confirmed change is stored and closes the screen with the backend's spelling.
    void aConfirmedChangeReturnsTheStoredHandle()
    {
        answerChecks(true);
        m_f->server.on("PATCH", "/handle/set", FakeResponse::json({ { "success", true }, { "handle", "newname" } }));
        open();
        input()->clear();
        typeAndWait(QStringLiteral("NewName"));
        // The button is enabled only by an available answer, so the click has to wait for it.
        QVERIFY(waitForStatus(Status::available));
        WidgetTest::click(confirm());
        // Three spellings meet here: "NewName" is typed and sent as typed, while the "newname" in
        // the reply is what the screen returns and stores.
        QCOMPARE(m_result->finish().toString(), QStringLiteral("newname"));
        const QList<RecordedRequest> sets = m_f->server.requestsTo(QStringLiteral("/handle/set"), "PATCH");
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets[0].json().value("handle", ""), "NewName");
        Preferences& preferences = Preferences::instance();
        QCOMPARE(preferences.getString(QString::fromLatin1(UsernameChangeScreen::kUserHandleKey)),
            std::optional<QString>(QStringLiteral("newname")));
        // A missing entry becomes empty text, which does not parse, so the check below covers both
        // a missing and a malformed date.
        const auto changed
            = IsoDateTime::parse(preferences.getString(UsernameChangeScreen::kLastUsernameChangeDateKey).value_or(""));
        QVERIFY(changed);
        // Converting to UTC must not change the printed time, which holds when the stored date was
        // already in UTC.
        QCOMPARE(changed->toUtc().toString(), changed->toString());
    }

    void aRefusedChangeShowsWhy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("text");
        // The expected status travels through the table as an int and is cast back where it is
        // awaited.
        const int taken = static_cast<int>(Status::taken);
        const int error = static_cast<int>(Status::error);
        // A 409 has a fixed text whatever the reply says. For 429 and 400 the reply's error text
        // wins and a fixed one stands in when it is missing; the 418 row gets the general message.
        QTest::newRow("409") << 409 << QByteArray(R"({"error":"Handle is taken"})") << taken
                             << "This username is already taken";
        QTest::newRow("429 with an end")
            << 429 << QByteArray(R"({"error":"Once every 30 days","cooldown_end":"2026-02-01T00:00:00Z"})") << error
            << "Once every 30 days";
        QTest::newRow("429 bare") << 429 << QByteArray("{}") << error << "Handle change cooldown active";
        QTest::newRow("400 with text") << 400 << QByteArray(R"({"error":"Too long"})") << error << "Too long";
        QTest::newRow("400 bare") << 400 << QByteArray("{}") << error << "Invalid username format";
        QTest::newRow("418") << 418 << QByteArray("{}") << error << "Something went wrong. Try again.";
    }
    void aRefusedChangeShowsWhy()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, shown);
        QFETCH(QString, text);
        answerChecks(true);
        m_f->server.on("PATCH", "/handle/set", FakeResponse::rawJson(body, status));
        open();
        input()->clear();
        typeAndWait(QStringLiteral("newname"));
        QVERIFY(waitForStatus(Status::available));
        WidgetTest::click(confirm());
        QVERIFY(waitForStatus(static_cast<Status>(shown)));
        QCOMPARE(m_screen->statusText(), text);
        // After a refusal the button stays off, the screen stays open and no handle is stored, so
        // nothing local runs ahead of the backend.
        QVERIFY(!confirm()->isEnabled());
        QVERIFY(!m_result->done());
        QCOMPARE(
            Preferences::instance().getString(QString::fromLatin1(UsernameChangeScreen::kUserHandleKey)), std::nullopt);
    }

    // The local service: taken, free and malformed handles, the refusals with reasons in words,
    // and a user who checks too often.
    void theFakeBackendAnswersHandleChecks()
    {
        FakeBackend backend;
        QVERIFY(backend.listen());
        // Sends the calls to the local backend instead of the fixture's server. It comes after
        // listen(), because the address depends on the port in use.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        CognitoArea& cognito = backend.area<CognitoArea>();
        const QString owner = cognito.signInIdToken(QString::fromLatin1(CognitoArea::kSuspendedEmail));
        m_f->auth->signIn(owner);
        // A second account takes the handle first; the checks below are made as another user, for
        // whom it is then taken.
        QVERIFY(TaskTest::waitForTask(UserService::setHandle(QStringLiteral("owned.one"), owner)).success);

        const QString me = cognito.signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        m_f->auth->signIn(me);
        const auto check = [&me](const QString& handle) {
            return TaskTest::waitForTask(UserService::checkHandleAvailability(handle, me));
        };
        // Case is ignored when handles are compared here: "Owned.One" collides with the stored
        // "owned.one".
        const HandleAvailabilityResult taken = check(QStringLiteral("Owned.One"));
        QVERIFY(!taken.available);
        QCOMPARE(taken.reason, std::optional<QString>(QStringLiteral("This username is already taken")));
        QVERIFY(check(QStringLiteral("free.one")).available);
        // 25 letters fit the screen's field, which takes 30, but exceed the 20 that the backend
        // accepts.
        QCOMPARE(check(QString(25, QLatin1Char('a'))).reason,
            std::optional<QString>(QStringLiteral("Handles have 3 to 20 letters, digits, dots or underscores")));
        // Starts at 3 because three checks were made above, the malformed one included. With a
        // limit of 10 it would add seven, and the next call would be the eleventh. Adding or
        // removing a check above means changing this number.
        for (int i = 3; i < AccountArea::kHandleChecksPerMinute; ++i)
            check(QStringLiteral("free.one"));
        QVERIFY(!TaskTest::failureText(UserService::checkHandleAvailability(QStringLiteral("free.one"), me)).isEmpty());
        // The backend counts by the fixture's clock, so a minute on it frees the user to check
        // again.
        m_f->clock.advance(60'000);
        QVERIFY(check(QStringLiteral("free.one")).available);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestUsernameChangeScreen)
#include "tst_username_change_screen.moc"
