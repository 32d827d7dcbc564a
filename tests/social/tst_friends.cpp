/*
 * Checks the friends state without a screen: the controller's loads, request actions, notices and
 * reports, then the username search and the small helpers for dates, handles and phone numbers.
 * FriendsBackend joins the controller to the fake server and records its notices. Answers for the
 * first load are set before start(), which runs that load and waits for it, while answers for a
 * later action can follow. Delays and timeouts pass by advancing the fixture's clock, typically to
 * one millisecond short of the limit and then over it, so both sides of the limit are seen.
 */
#include "app/api/base_api_service.h"
#include "app/features/social/friends/friend_search.h"
#include "app/features/social/friends/friends_controller.h"
#include "app/utils/matching_preferences.h"
#include "app/utils/preferences.h"
#include "tests/social/social_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QRegularExpression>
#include <QTest>

namespace {

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kHourMs = 60 * kMinuteMs;

// Builds the body through FriendRequest's own toJson, so the fake server's answers have the shape
// the model writes. expiresInMs counts from the current Clock time, and a negative value gives a
// request that has already run out.
Json requestJson(
    const char* id, const char* from, const char* to, const char* status, qint64 expiresInMs, qint64 cents = 500)
{
    FriendRequest request;
    request.requestId = QString::fromLatin1(id);
    request.fromUserId = QString::fromLatin1(from);
    // Takes the part after the first hyphen, so "partner-jonah" is named "jonah", while "me" has
    // no hyphen and gets an empty name.
    request.fromUserName = QString::fromLatin1(from).section(QLatin1Char('-'), 1);
    request.toUserId = QString::fromLatin1(to);
    request.toUserName = QString::fromLatin1(to).section(QLatin1Char('-'), 1);
    request.status = FriendRequestStatusText::fromString(QString::fromLatin1(status));
    request.amountCents = cents;
    request.createdAt = IsoDateTime::now();
    // Clock counts in milliseconds and the timestamp in microseconds, hence the factor of 1000.
    // Reading Clock keeps the expiry in step with a test that moves the time.
    request.expiresAt = IsoDateTime::fromMicrosecondsSinceEpoch((Clock::instance().nowMs() + expiresInMs) * 1000);
    return request.toJson();
}

// The friends state against the fake backend with the demo user signed in: Maya is a friend
// and Jonah's request waits.
class FriendsBackend : public SocialBackend {
public:
    // Replaces both lists in one answer. Call it before start(), as the load made there reads it;
    // without the call, the backend's own requests are served.
    void answerRequests(Json received, Json sent)
    {
        backend.server().on("GET", "/friend-requests",
            FakeResponse::json({ { "received", std::move(received) }, { "sent", std::move(sent) } }));
    }
    // Waits for initialize and then for both loading flags to drop, so a caller can read the lists
    // straight away.
    FriendsController& start()
    {
        TaskTest::waitForTask(controller.initialize());
        WidgetTest::waitFor([&] { return !controller.isLoadingFriends() && !controller.isLoadingRequests(); });
        return controller;
    }
    QStringList notices() { return texts; }

    // As a member it is built after the SocialBackend base and destroyed before it, so the fake
    // server is there for the controller's whole life.
    FriendsController controller;
    // Grows together with tones, so the same index in both belongs to the same notice.
    QStringList texts;
    QList<FriendsController::Tone> tones;
    FriendsBackend()
    {
        // The seen ids are kept in a shared instance that outlives a case. Ids left by an earlier
        // row would make its requests count as seen here.
        MatchingPreferences::instance().saveSeenFriendRequestIds({});
        // Connected in the constructor, before start() can run, so notices raised by the first
        // load are recorded too.
        QObject::connect(
            &controller, &FriendsController::notice, &controller, [this](const FriendsController::Notice& n) {
                texts << n.text;
                tones << n.tone;
            });
    }
};

} // namespace

class TestFriends : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every case and data row, even a failed one, so the variable set by
    // demoRequests cannot turn later cases into test-account runs.
    void cleanup() { qunsetenv("TALVIO_TEST_ACCOUNTS"); }

    // The pills count received requests of any status and sent ones not accepted; the red dot
    // follows pending received requests only.
    void pillsAndDot_data()
    {
        QTest::addColumn<QString>("receivedStatus");
        QTest::addColumn<QString>("requests");
        QTest::addColumn<bool>("dot");
        // Both rows give 3: the two received requests plus the declined sent one. Only the status
        // of the first received request changes, and with it the dot.
        QTest::newRow("pending") << "pending"
                                 << "Requests (3)" << true;
        QTest::newRow("declined") << "declined"
                                  << "Requests (3)" << false;
    }
    void pillsAndDot()
    {
        QFETCH(QString, receivedStatus);
        QFETCH(QString, requests);
        QFETCH(bool, dot);
        FriendsBackend b;
        // Holds the bytes that constData points to while requestJson reads them.
        const QByteArray status = receivedStatus.toLatin1();
        // The second received request has expired, so it adds to the pill but not to the pending
        // count. The accepted sent request is left out of both the pill and the sent rows.
        b.answerRequests(Json::array({ requestJson("r1", "partner-jonah", "me", status.constData(), kHourMs),
                             requestJson("r2", "partner-priya", "me", "expired", -kHourMs) }),
            Json::array({ requestJson("s1", "me", "partner-ava", "declined", 0),
                requestJson("s2", "me", "partner-leo", "accepted", 0) }));
        FriendsController& c = b.start();
        QCOMPARE(c.friendsPillText(), QStringLiteral("My Friends (1)"));
        QCOMPARE(c.requestsPillText(), requests);
        QCOMPARE(c.hasPendingDot(), dot);
        QCOMPARE(c.pendingCount(), dot ? 1 : 0);
        QCOMPARE(c.sentRows().size(), 1);
    }

    // Time left shows in orange below six whole hours.
    void urgentBelowSixHours_data()
    {
        QTest::addColumn<qint64>("leftMs");
        QTest::addColumn<bool>("urgent");
        QTest::addColumn<QString>("text");
        // 5 h 59 min is 21,540,000 ms, just under the 21,600,000 ms of six hours. The next row
        // sits exactly on the limit and must not be urgent.
        QTest::newRow("5 h 59 min") << 5 * kHourMs + 59 * kMinuteMs << true << "5h 59m left";
        QTest::newRow("6 h") << 6 * kHourMs << false << "6h 0m left";
    }
    void urgentBelowSixHours()
    {
        QFETCH(qint64, leftMs);
        QFETCH(bool, urgent);
        QFETCH(QString, text);
        // The case needs time to stand still between building the request and reading it: a single
        // millisecond gone would turn "6h 0m left" into "5h 59m left".
        ApiTestFixture f;
        const FriendRequest request = FriendRequest::fromJson(requestJson("r", "a-a", "b-b", "pending", leftMs));
        QCOMPARE(FriendsController::isUrgent(request), urgent);
        QCOMPARE(request.timeRemainingFormatted(), text);
    }

    // Seen ids are saved 2 s after a successful load, every received id; never after a failure,
    // which is logged.
    void seenIdsAfterSuccessOnly_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("success") << false;
        QTest::newRow("failure") << true;
    }
    void seenIdsAfterSuccessOnly()
    {
        QFETCH(bool, fails);
        FriendsBackend b;
        LogCapture log;
        // The failing row answers 500 with the error "down", and that text is expected at the end
        // of the log line.
        if (fails)
            b.backend.server().on("GET", "/friend-requests", FakeResponse::json({ { "error", "down" } }, 500));
        else
            b.answerRequests(Json::array({ requestJson("r1", "partner-jonah", "me", "pending", kHourMs),
                                 requestJson("r2", "partner-priya", "me", "declined", kHourMs) }),
                Json::array());
        FriendsController& c = b.start();
        QCOMPARE(log.linesStartingWith(QStringLiteral("Error loading friend requests: ")),
            fails ? QStringList { QStringLiteral("Error loading friend requests: down") } : QStringList());
        // Must be checked before the clock moves, because once the delay is over the same request
        // no longer counts as new.
        if (!fails)
            QVERIFY(c.isNew(c.receivedRequests().first()));
        // Stops one millisecond short of the delay, where nothing may be saved yet. The next
        // advance completes it.
        b.f.clock.advance(FriendsController::kMarkSeenDelayMs - 1);
        QVERIFY(MatchingPreferences::instance().getSeenFriendRequestIds().isEmpty());
        b.f.clock.advance(1);
        // The declined request is in the set as well, since every received id is marked whatever
        // its status.
        const QSet<QString> expected = fails ? QSet<QString> {} : QSet<QString> { "r1", "r2" };
        QCOMPARE(MatchingPreferences::instance().getSeenFriendRequestIds(), expected);
        // The controller's own set has to match the stored one, as isNew must change within the
        // running session and not just at the next start.
        QCOMPARE(c.seenRequestIds(), expected);
        if (!fails)
            QVERIFY(!c.isNew(c.receivedRequests().first()));
    }

    // Test accounts see the demo requests even when the load fails, once each.
    void demoRequests()
    {
        FriendsBackend b;
        // The variable lists the account and the saved email has to equal it. Both are set before
        // start(), so they already hold for the first load.
        qputenv("TALVIO_TEST_ACCOUNTS", "demo@talvio.app");
        Preferences::instance().saveEmail(QStringLiteral("demo@talvio.app"));
        b.backend.server().on("GET", "/friend-requests", FakeResponse::json({ { "error", "down" } }, 500));
        FriendsController& c = b.start();
        // Loads a second time on top of the one in start(). If the demo requests were appended
        // without a check, their ids would show up twice below.
        TaskTest::waitForTask(c.loadFriendRequests());
        QStringList ids;
        for (const FriendRequest& r : c.receivedRequests() + c.sentRequests())
            ids << r.requestId;
        QCOMPARE(ids, QStringList({ "mock-req-1", "mock-req-2", "mock-req-3", "mock-req-4" }));
        QCOMPARE(c.pendingCount(), 2);
        QCOMPARE(c.sentRequests().last().status, FriendRequestStatus::declined);
        QCOMPARE(c.receivedRequests().first().toUserId, b.myId);
    }

    // Accept, decline and cancel: their calls, texts and tones; cancel names the request's amount.
    void requestActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        // Tones are kept as int, so the test data needs no knowledge of the enum to store and
        // print them.
        QTest::addColumn<int>("tone");
        QTest::newRow("accept") << "accept" << qint64(500) << "Jonah is now your friend!"
                                << int(FriendsController::Tone::success);
        QTest::newRow("decline") << "decline" << qint64(500) << "Request declined. Payment has been refunded as credit."
                                 << int(FriendsController::Tone::brand);
        QTest::newRow("cancel $5") << "cancel" << qint64(500) << "Request cancelled. Your $5 has been refunded."
                                   << int(FriendsController::Tone::brand);
        // Whole dollars are shown without decimals, so 500 cents read "$5", while 250 cents keep
        // both digits as "$2.50".
        QTest::newRow("cancel $2.50") << "cancel" << qint64(250) << "Request cancelled. Your $2.50 has been refunded."
                                      << int(FriendsController::Tone::brand);
    }
    void requestActions()
    {
        QFETCH(QString, action);
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QFETCH(int, tone);
        FriendsBackend b;
        // The demo user's own request to cancel.
        b.backend.server().on("POST", "/friend-request/cancel/{id}",
            FakeResponse::json(requestJson("s1", "me-x", "partner-leo", "declined", kHourMs, cents)));
        FriendsController& c = b.start();
        // A copy, so changing its amount leaves the controller's list as it was. All three actions
        // use this received request, as they need little more than its id.
        FriendRequest request = c.receivedRequests().first();
        // The server's cancel answer carries the same amount, so the expected text holds whichever
        // of the two it is taken from.
        request.amountCents = cents;
        if (action == QLatin1String("accept"))
            TaskTest::waitForTask(c.acceptRequest(request));
        else if (action == QLatin1String("decline"))
            TaskTest::waitForTask(c.declineRequest(request));
        else
            TaskTest::waitForTask(c.cancelRequest(request));
        QCOMPARE(b.notices(), QStringList { text });
        QCOMPARE(int(b.tones.first()), tone);
        // The action and the request's id are both part of the path, so this also proves that the
        // right request was answered, and just once.
        QCOMPARE(b.requests("POST", "/friend-request/" + action + "/" + request.requestId).size(), 1);
    }

    // A failed action shows the backend's error on red.
    void failedActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("accept") << "accept";
        QTest::newRow("decline") << "decline";
        QTest::newRow("cancel") << "cancel";
    }
    void failedActions()
    {
        QFETCH(QString, action);
        FriendsBackend b;
        FriendsController& c = b.start();
        // Set after start(), as only the action is meant to fail; the first load must work to
        // supply a request to act on.
        b.backend.server().on("POST", "/friend-request/" + action + "/{id}",
            FakeResponse::json({ { "error", "Request already answered" } }, 409));
        const FriendRequest request = c.receivedRequests().first();
        if (action == QLatin1String("accept"))
            TaskTest::waitForTask(c.acceptRequest(request));
        else if (action == QLatin1String("decline"))
            TaskTest::waitForTask(c.declineRequest(request));
        else
            TaskTest::waitForTask(c.cancelRequest(request));
        QCOMPARE(b.notices(), QStringList { "Request already answered" });
        QCOMPARE(int(b.tones.first()), int(FriendsController::Tone::danger));
        // The lists are not reloaded after a failure.
        QCOMPARE(b.requests("GET", "/friend-requests").size(), 1);
    }

    // A cancel that does not answer ends when its one attempt times out, with the request core's
    // text: a POST that got no answer in time is never sent again.
    void cancelTimesOut()
    {
        FriendsBackend b;
        FriendsController& c = b.start();
        // An hour's delay lies far beyond the time advanced below, so the server's answer cannot
        // arrive first and end the call.
        b.backend.server().on(
            "POST", "/friend-request/cancel/{id}", FakeResponse::json(Json::object()).after(3'600'000));
        bool done = false;
        // Starts the cancel without waiting, as the test has to move the clock meanwhile. The
        // lambda captures nothing and takes parameters, because captures would die with the
        // temporary lambda while the coroutine is still suspended. The request is copied into the
        // coroutine, and the two references point to objects that outlive the wait for done.
        [](FriendsController& c, FriendRequest r, bool& done) -> QCoro::Task<> {
            co_await c.cancelRequest(r);
            done = true;
        }(c, c.receivedRequests().first(), done);
        // The request must have reached the server before the clock moves, or the time could pass
        // before the attempt has begun.
        QVERIFY(WidgetTest::waitFor([&] { return b.requests("POST", "/friend-request/cancel/").size() == 1; }));
        b.f.clock.advance(BaseApiService::kAttemptTimeoutMs - 1);
        // Lets work that has become due run first, so that done being false means the call is
        // still waiting and not merely unprocessed.
        QVERIFY(ServerTime::settle());
        QVERIFY(!done);
        b.f.clock.advance(1);
        QVERIFY(WidgetTest::waitFor([&] { return done; }));
        QCOMPARE(b.notices(), QStringList { "Request timed out. Please try again." });
        // Passes a further full request timeout, giving a retry the time to appear, before the
        // count is checked again.
        b.f.clock.advance(FriendsController::kRequestTimeoutMs);
        QVERIFY(ServerTime::settle());
        QCOMPARE(b.requests("POST", "/friend-request/cancel/").size(), 1);
    }

    // A report from this screen carries the typed description, the general room and the text form.
    void report()
    {
        FriendsBackend b;
        // start() is not called, as a report needs none of the loaded lists.
        TaskTest::waitForTask(b.controller.submitReport(
            QStringLiteral("partner-jonah"), ReportType::spam, QStringLiteral("Sells stuff")));
        const QList<RecordedRequest> sent = b.requests("POST", "/safety/report");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json()["room_id"].get<QString>(), QStringLiteral("general_report"));
        QCOMPARE(sent.first().json()["description"].get<QString>(), QStringLiteral("Sells stuff"));
        QCOMPARE(sent.first().json()["report_type"].get<QString>(), QStringLiteral("spam"));
        const auto reported = b.f.events.take(QStringLiteral("user_reported"));
        // The event carries the type with its "ReportType." prefix, while the request body carries
        // the bare "spam". The two forms must not be swapped.
        QCOMPARE(reported.first().properties.value("report_type").toString(), QStringLiteral("ReportType.spam"));
        QCOMPARE(reported.first().properties.value("source").toString(), QStringLiteral("friends_screen"));
        QCOMPARE(b.notices(), QStringList { "Report submitted. Thank you for keeping our community safe." });
    }

    void formatDate_data()
    {
        QTest::addColumn<qint64>("agoHours");
        QTest::addColumn<QString>("text");
        // Counts full 24-hour spans, not calendar days: 23 hours after noon is already the next
        // date but still reads "Today".
        QTest::newRow("today") << qint64(23) << "Today";
        QTest::newRow("yesterday") << qint64(24) << "Yesterday";
        QTest::newRow("six days") << qint64(6 * 24 + 23) << "6 days ago";
        // From seven full days on, the date itself is shown, month first and without leading
        // zeros. One hour less, 167 hours, still gives "6 days ago".
        QTest::newRow("a week") << qint64(7 * 24) << "3/7/2026";
    }
    void formatDate()
    {
        QFETCH(qint64, agoHours);
        QFETCH(QString, text);
        const IsoDateTime date = IsoDateTime::fromDateTime(QDateTime(QDate(2026, 3, 7), QTime(12, 0)));
        // Hours become microseconds: 24 h is 86,400,000,000, which does not fit in 32 bits, so the
        // product has to stay qint64.
        const IsoDateTime now
            = IsoDateTime::fromMicrosecondsSinceEpoch(date.microsecondsSinceEpoch() + agoHours * kHourMs * 1000);
        QCOMPARE(FriendsController::formatDate(date, now), text);
    }

    void handleFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << "maya.k_9"
                               << "maya.k_9";
        QTest::newRow("hyphen, at sign, space") << "@ma-ya k"
                                                << "mayak";
        // An accented letter is dropped, not replaced by its plain form, so "ö" leaves no "o"
        // behind. Upper case is kept.
        QTest::newRow("pasted accents and emoji") << "Jönah 🙂 Ok!"
                                                  << "JnahOk";
    }
    void handleFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(filterHandleText(typed), kept);
    }

    void normalizePhone_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("normalized");
        // Ten digits are given the prefix +1, while eleven that start with 1 only gain the plus,
        // so both spellings end up as the same number.
        QTest::newRow("ten digits") << "(555) 123-4567"
                                    << "+15551234567";
        QTest::newRow("eleven with 1") << "1 555 123 4567"
                                       << "+15551234567";
        QTest::newRow("leading plus") << "+44 20 7946 0958"
                                      << "+442079460958";
        // The plus counts only at the start. Here it is dropped with the space, and the eight
        // digits left, 44207946, get a new plus without a 1.
        QTest::newRow("plus further on dropped") << "44+20 7946"
                                                 << "+44207946";
        QTest::newRow("seven digits") << "555-1234"
                                      << "+5551234";
        // Too few digits give an empty string, which marks the number as unusable. Text without
        // any digit ends the same way.
        QTest::newRow("four digits") << "1234"
                                     << "";
        QTest::newRow("letters only") << "call me"
                                      << "";
    }
    void normalizePhone()
    {
        QFETCH(QString, number);
        QFETCH(QString, normalized);
        // The leading :: is required, because inside this class the plain name means the test slot
        // and hides the free function.
        QCOMPARE(::normalizePhone(number), normalized);
    }

    // Three trimmed characters start the 500 ms wait; fewer end the search at once.
    void searchDebounce()
    {
        FriendsBackend b;
        FriendSearch search;
        // Four characters are typed but only two remain after trimming, so no search begins.
        search.setText(QStringLiteral(" ma "));
        QVERIFY(!search.isActive());
        search.setText(QStringLiteral("may"));
        // Already true during the wait, before any request is sent, so the state covers the delay
        // as well as the call.
        QVERIFY(search.isSearching());
        QVERIFY(search.isActive());
        b.f.clock.advance(FriendSearch::kDebounceMs - 1);
        QVERIFY(ServerTime::settle());
        QCOMPARE(b.requests("GET", "/handle/search").size(), 0);
        b.f.clock.advance(1);
        QVERIFY(WidgetTest::waitFor([&] { return search.hasSearched(); }));
        QCOMPARE(b.requests("GET", "/handle/search").first().queryValue("q"), QStringLiteral("may"));
        QVERIFY(!search.isSearching());
        QCOMPARE(search.results().size(), 1);
        QCOMPARE(search.results().first()["user_id"].get<QString>(), QStringLiteral("partner-maya"));
        // Going back to two characters clears the results at once; the clock is not advanced here.
        search.setText(QStringLiteral("ma"));
        QVERIFY(!search.isActive());
        QVERIFY(search.results().isEmpty());
    }

    // An answer for text no longer in the field is dropped.
    void staleAnswerDropped()
    {
        FriendsBackend b;
        FriendSearch search;
        // QPointer, because the writers are not owned here, and it turns null should one be
        // destroyed.
        QList<QPointer<ResponseWriter>> answers;
        // Hands each writer to the test instead of answering, which lets the test choose when each
        // search is answered.
        b.backend.server().on("GET", "/handle/search",
            FakeResponse::manual([&](ResponseWriter* writer) { answers << writer; }, 200, "application/json"));
        search.setText(QStringLiteral("jon"));
        b.f.clock.advance(FriendSearch::kDebounceMs);
        QVERIFY(WidgetTest::waitFor([&] { return answers.size() == 1; }));
        // The text changes while the first search is open, and the second is sent without waiting
        // for the first to end.
        search.setText(QStringLiteral("jona"));
        b.f.clock.advance(1'000);
        QVERIFY(WidgetTest::waitFor([&] { return answers.size() == 2; }));
        // The answer for "jon" comes while "jona" still waits for its own.
        answers.first()->write(R"({"results":[{"user_id":"stale"}]})");
        // Ends the late answer, so it arrives complete and can be dropped only because its text is
        // out of date.
        answers.first()->finish();
        QVERIFY(ServerTime::settle());
        // All three checks are needed: the late answer must not count as a finished search, leave
        // results, or end the wait for the second one.
        QVERIFY(!search.hasSearched());
        QVERIFY(search.results().isEmpty());
        QVERIFY(search.isSearching());
    }

    // Friends match by display, first or last name.
    void matchingFriends()
    {
        const QList<FriendInfo> friends { { "u1", "Maya", "Lin", std::nullopt }, { "u2", "Jonah", "", std::nullopt } };
        // Matches "Lin", so upper and lower case are treated alike.
        QCOMPARE(FriendSearch::matchingFriends(friends, QStringLiteral("lin")).size(), 1);
        // "a l" spans the end of "Maya" and the start of "Lin", so it is found only in the two
        // names joined by a space.
        QCOMPARE(FriendSearch::matchingFriends(friends, QStringLiteral("a l")).first().userId, QStringLiteral("u1"));
        QVERIFY(FriendSearch::matchingFriends(friends, QStringLiteral("priya")).isEmpty());
    }
};

// As Q_OBJECT is used in a source file, the .moc include below has to follow the class, or its
// meta-object code would be missing.
TALVIO_TEST_MAIN(TestFriends)
#include "tst_friends.moc"
