/*
 * Runs the client's chat insight, memory, coach, intake, verse and icebreaker calls against a fake
 * backend in the same process, and checks both what the client gets and what the backend recorded.
 * Every test makes its own CompanionExtrasAreasBackend, which starts the server, points the API
 * base URL at it and signs the demo user in. A test then seeds or inspects an area directly
 * through backend.area, while the calls under test go through the client's own API classes. Those
 * calls are coroutines: companionExtrasAreasWait runs one to its result, and TaskTest::failureText
 * takes the ones expected to fail. With a new backend for each test, exact counts such as one
 * stored feedback hold.
 */
#include "app/api/api_requests.h"
#include "app/api/memory/canonical_memories_api.h"
#include "app/api/memory/memory_graph_api.h"
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/services/api/coach/coach_service.h"
#include "app/services/api/coach/coach_tip_limit_exception.h"
#include "app/services/api/icebreaker/icebreaker_service.h"
#include "app/services/api/intake/intake_service.h"
#include "app/services/api/verse/verse_service.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/chat_stream_area.h"
#include "tools/fake-backend/coach_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/insight_area.h"
#include "tools/fake-backend/memory_area.h"
#include "tools/fake-backend/verse_area.h"
#include "tools/fake-backend/wallet_area.h"

#include <QTest>

namespace {

// A QCoro task can be moved but not copied, so it is taken by value and handed on with std::move.
template <class T> T companionExtrasAreasWait(QCoro::Task<T> task)
{
    return TaskTest::waitForTask(std::move(task));
}

// The backend with the demo user signed in, in the session store and in the Cognito session.
class CompanionExtrasAreasBackend {
public:
    // The order matters: the server has to listen before baseUrl can name its port, and the
    // override has to be in place before a test makes its first API call. The token goes to both
    // the auth client and UserSession, because some calls are given a token by the test and
    // others, such as getMemories, take none.
    CompanionExtrasAreasBackend()
    {
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        CognitoArea& pool = backend.area<CognitoArea>();
        token = pool.signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        // The user id is read back from the token the pool has just issued, so it is the id the
        // backend itself will see in requests. The result is dereferenced unchecked for the same
        // reason.
        userId = pool.validateIdToken(token)->userId;
        f.auth->signIn(token);
        companionExtrasAreasWait(UserSession::instance().saveToken(token));
        UserSession::instance().saveUserId(userId);
    }

    // Members are built in this order and destroyed in reverse, so the fixture, with the clock
    // that tests move through b.f.clock, is there before the backend starts and outlives it.
    ApiTestFixture f;
    FakeBackend backend;
    QString token;
    QString userId;
};

} // namespace

class TestCompanionExtrasAreas : public QObject {
    Q_OBJECT

private slots:
    void insightsOfAChatSession()
    {
        CompanionExtrasAreasBackend b;
        ChatStreamArea& chat = b.backend.area<ChatStreamArea>();
        // One exchange stores two messages, so the two for s-1 make the 4 expected below. The one
        // for s-2 must not show up in that count.
        chat.addExchange(b.userId, "s-1", "I had a long week at work and I feel drained.");
        chat.addExchange(b.userId, "s-1", "Maybe I need a real day off?");
        chat.addExchange(b.userId, "s-2", "Another day, another talk.");

        const GetChatHistoryResponseModel page = companionExtrasAreasWait(ApiRequests::getChatHistory("s-1", b.token));
        QCOMPARE(page.status, std::optional<QString>("true"));
        QCOMPARE(page.messages->size(), 4);
        QCOMPARE(page.messages->first().messageText,
            std::optional<QString>("I had a long week at work and I feel drained."));

        const SessionOverViewModel overview
            = companionExtrasAreasWait(ApiRequests::getSessionOverviewWithScore("s-1", b.token));
        // The message field is empty on success and carries the error text otherwise, as the
        // unknown session below shows.
        QCOMPARE(overview.message, std::nullopt);
        QCOMPARE(overview.totalMessages, std::optional<qint64>(4));
        // The summary is still being made until one is asked for, and for one read after that.
        QCOMPARE(
            overview.sessionSummary, QStringList { "Summary generation in progress - please check back in a moment" });
        // Two scores for four messages: the number follows the exchanges, not the single messages.
        QCOMPARE(overview.sentimentScores.size(), 2);
        QVERIFY(overview.startTime && overview.endTime);
        QVERIFY(overview.talvioScore && overview.talvioScore->currentScore);
        QCOMPARE(companionExtrasAreasWait(ApiRequests::getSessionOverview("unknown", b.token)).message,
            std::optional<QString>("Session not found"));

        QVERIFY(companionExtrasAreasWait(ApiRequests::refreshSessionOverview("s-1", b.token)));
        QVERIFY(b.backend.area<InsightArea>().regenerated().contains("s-1"));
        // Reads count here. After the refresh, the first read still gives the one placeholder line
        // and the second gives the two lines of the finished summary, so another read put in
        // between would break these checks.
        QCOMPARE(companionExtrasAreasWait(ApiRequests::getSessionOverview("s-1", b.token)).sessionSummary.size(), 1);
        QCOMPARE(companionExtrasAreasWait(ApiRequests::getSessionOverview("s-1", b.token)).sessionSummary.size(), 2);
        // An unknown session makes the refresh return false; it does not throw.
        QVERIFY(!companionExtrasAreasWait(ApiRequests::refreshSessionOverview("unknown", b.token)));

        const SupportAndFeedbackResponse sent = companionExtrasAreasWait(
            ApiRequests::supportAndFeedback("bug", "The reply was off", b.token, b.userId, "m-1"));
        QCOMPARE(sent.status, std::optional<QString>("true"));
        QVERIFY(!sent.message.isEmpty());
        // Text of only spaces counts as empty. The refusal arrives as an ordinary response with
        // status "false", so a caller has to look at the status and cannot wait for an exception.
        const SupportAndFeedbackResponse refused
            = companionExtrasAreasWait(ApiRequests::supportAndFeedback("bug", "  ", b.token, b.userId));
        QCOMPARE(refused.status, std::optional<QString>("false"));
        QCOMPARE(refused.message, QString("Please write your feedback first"));
        QCOMPARE(b.backend.area<InsightArea>().feedback().size(), 1);
    }

    void memoriesFromTheChat()
    {
        CompanionExtrasAreasBackend b;
        b.backend.area<ChatStreamArea>().addExchange(b.userId, "s-1", "My sister is moving to Lisbon next month.");
        b.backend.area<ChatStreamArea>().addExchange(b.userId, "s-1", "I want to run a half marathon this year.");
        // Chatting alone creates no memories; they appear only once extraction is triggered.
        QVERIFY(companionExtrasAreasWait(CanonicalMemoriesApi::getMemories()).isEmpty());

        companionExtrasAreasWait(CanonicalMemoriesApi::triggerExtraction());
        CanonicalMemoriesResponse memories = companionExtrasAreasWait(CanonicalMemoriesApi::getMemories());
        QCOMPARE(memories.memories.size(), 2);
        // Both start as possible and none as active, since the user has not confirmed either of
        // them yet.
        QCOMPARE(memories.possible, 2);
        QCOMPARE(memories.active, 0);
        QCOMPARE(memories.memories.first().relativeTime(), QString("today"));
        // Extracting again finds nothing new.
        companionExtrasAreasWait(CanonicalMemoriesApi::triggerExtraction());
        QCOMPARE(companionExtrasAreasWait(CanonicalMemoriesApi::getMemories()).memories.size(), 2);

        // The key is copied now because memories is overwritten further down, and the graph check
        // still needs it.
        const QString kept = memories.memories[0].canonicalKey;
        QVERIFY(companionExtrasAreasWait(CanonicalMemoriesApi::sendFeedback(kept, "keep")).success);
        QVERIFY(companionExtrasAreasWait(CanonicalMemoriesApi::sendFeedback(memories.memories[1].canonicalKey, "hide"))
                    .success);
        // Keeping a memory turns it from possible to active, and hiding one takes it out of the
        // list and the total: 2 extracted less 1 hidden leaves 1.
        memories = companionExtrasAreasWait(CanonicalMemoriesApi::getMemories());
        QCOMPARE(memories.memories.size(), 1);
        QCOMPARE(memories.memories.first().status, QString("active"));
        QCOMPARE(memories.total, 1);

        // The graph follows the same feedback: just the kept memory is in it.
        const Json graph = companionExtrasAreasWait(MemoryGraphApi::getMemoryGraph());
        QCOMPARE(graph.size(), size_t(1));
        QCOMPARE(graph[0]["canonical_key"].get<QString>(), kept);
        QCOMPARE(TaskTest::failureText(CanonicalMemoriesApi::sendFeedback("nope", "keep")),
            QString("Exception: Failed to send feedback: 404"));
    }

    void coachTipsRunOutForTheDay()
    {
        CompanionExtrasAreasBackend b;
        QCOMPARE(companionExtrasAreasWait(CoachApiService::getUsage(b.token))["tips_used_today"].get<int>(), 0);
        for (int i = 0; i < CoachArea::kDailyTips; ++i) {
            const Json tip = companionExtrasAreasWait(
                CoachApiService::getTip(QStringLiteral("room-1"), b.token, "Hi! How are you?"));
            QVERIFY(tip["tip"]["text"].is_string());
            // The count is what is left after this tip: with a limit of 4, the loop sees 3, 2, 1
            // and 0.
            QCOMPARE(tip["tips_remaining"].get<int>(), CoachArea::kDailyTips - i - 1);
        }
        // The request after the last tip fails with its own exception type. The 4 is written out
        // here and below, so a change to kDailyTips has to be made in these lines too.
        QCOMPARE(TaskTest::failureText(CoachApiService::getTip(QStringLiteral("room-1"), b.token, "More?")),
            QString("CoachTipLimitException: Daily tip limit reached (tips used: 4)"));
        // Still 4: the refused request is not counted as a used tip.
        QCOMPARE(companionExtrasAreasWait(CoachApiService::getUsage(b.token))["tips_used_today"].get<int>(), 4);

        // These two reports return nothing to wait for, so the check after them polls until both
        // events have reached the backend.
        CoachApiService::reportListeningStarted(QStringLiteral("room-1"), b.token);
        CoachApiService::reportListeningStopped(QStringLiteral("room-1"), b.token, 30);
        QTRY_COMPARE(b.backend.area<CoachArea>().events().size(), 2);

        // A new day brings new tips.
        b.f.clock.setNow(b.f.clock.now().addDays(1));
        // Usage is read with a token issued after the clock moved, so the check does not depend on
        // how long the first one stays valid.
        const QString nextDay
            = b.backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        QCOMPARE(companionExtrasAreasWait(CoachApiService::getUsage(nextDay))["tips_used_today"].get<int>(), 0);
    }

    // A Pro plan in the wallet makes the coach unlimited; a basic plan does not.
    void coachIsUnlimitedOnAProPlan()
    {
        CompanionExtrasAreasBackend b;
        b.backend.area<WalletArea>().setSubscription(b.userId, QStringLiteral("talvio_basic_monthly"));
        QCOMPARE(companionExtrasAreasWait(CoachApiService::getUsage(b.token))["is_pro"].get<bool>(), false);
        // The plan changes while the token stays the same, so is_pro has to come from the wallet
        // at the time of the request and not from the sign-in.
        b.backend.area<WalletArea>().setSubscription(b.userId, QStringLiteral("talvio_pro_monthly"));
        QCOMPARE(companionExtrasAreasWait(CoachApiService::getUsage(b.token))["is_pro"].get<bool>(), true);
        // The <= is deliberate: with a limit of 4 it asks for 5 tips, and the fifth would be
        // refused on a limited plan.
        for (int i = 0; i <= CoachArea::kDailyTips; ++i) {
            const Json tip = companionExtrasAreasWait(
                CoachApiService::getTip(QStringLiteral("room-1"), b.token, "How do you feel about it?"));
            QCOMPARE(tip["tip"]["type"].get<QString>(), QString("emotional"));
            // Without a limit the field is left out altogether, so a reader must test for it
            // before taking its value.
            QVERIFY(!tip.contains("tips_remaining"));
        }
    }

    // Saved answers come back with the progress; a later save keeps what it does not send.
    void intakeAnswersAreKept()
    {
        CompanionExtrasAreasBackend b;
        InTakeModelRequest first;
        first.userId = b.userId;
        first.gender = QStringLiteral("Female");
        first.dob = QStringLiteral("1994-03-02");
        const InTakeResponseModel saved = companionExtrasAreasWait(IntakeService::updateIntakeAPI(first, b.token));
        QCOMPARE(saved.userId, b.userId);
        QCOMPARE(saved.status, std::optional<QString>("true"));
        // Gender and date of birth stay unset in this request, which must leave the stored values
        // alone and not clear them.
        InTakeModelRequest second;
        second.userId = b.userId;
        second.ethnicity = QStringLiteral("Other");
        companionExtrasAreasWait(IntakeService::updateIntakeAPI(second, b.token));

        // getInTake takes the user id first, while hasCompletedPhase1 below takes the token first.
        // Both are plain strings here, so the compiler would not notice a swap.
        const IntakeResponseDataModel intake = companionExtrasAreasWait(IntakeService::getInTake(b.userId, b.token));
        QVERIFY(intake.getInTakeResponseModel && intake.getInTakeResponseModel->intakeData);
        const IntakeData& data = *intake.getInTakeResponseModel->intakeData;
        QCOMPARE(data.gender, std::optional<QString>("Female"));
        QCOMPARE(data.ethnicity, std::optional<QString>("Other"));
        // Two answers from the first save and one from the second make 3.
        QCOMPARE(intake.getInTakeResponseModel->progress->completed, std::optional<qint64>(3));
        QVERIFY(companionExtrasAreasWait(IntakeService::hasCompletedPhase1(b.token, b.userId)));

        // Someone else's intake is refused.
        InTakeModelRequest other;
        // The token still belongs to the demo user; only the id in the request names another one.
        other.userId = QStringLiteral("someone-else");
        QVERIFY(!TaskTest::failureText(IntakeService::updateIntakeAPI(other, b.token)).isEmpty());
    }

    void verseOfTheDay()
    {
        CompanionExtrasAreasBackend b;
        VerseService service;
        const BibleVerse verse = companionExtrasAreasWait(service.getTodaysVerse());
        QVERIFY(verse.isPersonalized);
        // Both optionals are checked before verseId is dereferenced in the calls below.
        QVERIFY(verse.verseId && verse.reason);
        QVERIFY(companionExtrasAreasWait(service.explainVerse(*verse.verseId)).has_value());
        // An unknown verse gives an empty result, not a failure.
        QCOMPARE(companionExtrasAreasWait(service.explainVerse("unknown")), std::nullopt);
        companionExtrasAreasWait(service.submitFeedback(*verse.verseId, "helpful"));
        QCOMPARE(b.backend.area<VerseArea>().feedback().size(), 1);
        QCOMPARE(b.backend.area<VerseArea>().feedback().first()["feedback_type"].get<QString>(), QString("helpful"));
    }

    void icebreakerQuestions()
    {
        CompanionExtrasAreasBackend b;
        IcebreakerService service;
        const QList<IcebreakerQuestion> fetched = companionExtrasAreasWait(service.getQuestions());
        QVERIFY(fetched.size() >= 10);
        // Differing from the built-in list shows that the questions really came from the backend.
        QVERIFY(fetched != IcebreakerService::builtInQuestions());
        QCOMPARE(companionExtrasAreasWait(service.getQuestions()).size(), fetched.size());
        // Two calls but one request: the service answers the second without asking the server
        // again.
        QCOMPARE(b.backend.server().requestsTo("/auth/icebreaker/questions").size(), 1);
    }
};

#include "tests/support/test_registration.h"
// A Q_OBJECT class defined in a source file needs its moc file included after the class, so that
// include has to stay below.
TALVIO_TEST_MAIN(TestCompanionExtrasAreas)
#include "tst_companion_extras_areas.moc"
