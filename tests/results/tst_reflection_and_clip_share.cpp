/*
 * Checks the reflection card that follows a call, the entrance of the results page and the request
 * to share a clip. The feedback tests drive ConversationReflectionController through play and
 * compare the body that reached the fake server byte for byte. The card and page tests build the
 * widgets, advance the fixture's clock past pauses and animations, and read heights, icons and
 * texts. The clip tests check the message content, then run postClipShareRequest, which creates a
 * channel and posts into it, so a refusal or a vanished caller at the first step must leave the
 * second undone.
 */
#include "app/features/results/clip_share_action.h"
#include "app/features/results/conversation_reflection_card.h"
#include "app/features/results/conversation_reflection_controller.h"
#include "app/features/results/results_button.h"
#include "app/features/results/video_call_results_screen.h"
#include "app/utils/preferences.h"
#include "app/widgets/entrance_effect.h"
#include "packages/design_system/foundation/material_icons.h"
#include "tests/results/results_fixture.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>

namespace {

using Phase = ConversationReflectionController::Phase;
using Answer = ConversationReflectionController::ConnectAgain;

const QString kFeedback = QStringLiteral("/video/session/feedback-v2");

// The card's steps written as words: "wait" (the 2200 ms pause), "yes"/"perhaps"/"no", "chip:KEY",
// "skip", "back", "concern:KEY", "details:TEXT", "report", "leave".
void play(ResultsFixture& r, std::unique_ptr<ConversationReflectionController>& card, const QStringList& steps)
{
    // The card comes in by reference because "leave" destroys it and the caller must see the empty
    // pointer. "leave" has to be the last step, since the others use the card. An unknown word
    // fails the test and ends the playing there.
    for (const QString& step : steps) {
        // Steps with a value are cut after their prefix, 5 characters for "chip:" and 8 for
        // "concern:" and "details:". The rest goes on untouched, so spaces and line breaks in the
        // details reach the controller.
        if (step == QLatin1String("wait"))
            r.f.clock.advance(ConversationReflectionController::kPrePauseMs);
        else if (step == QLatin1String("yes"))
            card->onAnswer(Answer::yes);
        else if (step == QLatin1String("perhaps"))
            card->onAnswer(Answer::perhaps);
        else if (step == QLatin1String("no"))
            card->onAnswer(Answer::no);
        else if (step.startsWith(QLatin1String("chip:")))
            card->onChipTap(step.mid(5));
        else if (step == QLatin1String("skip"))
            card->onSkip();
        else if (step == QLatin1String("back"))
            card->onSafetyBack();
        else if (step.startsWith(QLatin1String("concern:")))
            card->toggleConcern(step.mid(8));
        else if (step.startsWith(QLatin1String("details:")))
            card->setDetails(step.mid(8));
        else if (step == QLatin1String("report"))
            card->submitSafetyConcern();
        else if (step == QLatin1String("leave"))
            card.reset();
        else
            QFAIL(qPrintable("unknown step " + step));
    }
}

// The caption and the picture are what the tests vary. The highlight reason is always set, because
// it stands in for an empty caption in the request.
ClipItem clipOf(QString caption, std::optional<QString> thumbnail)
{
    ClipItem clip;
    clip.clipId = QStringLiteral("clip-1");
    clip.captionText = std::move(caption);
    clip.highlightReason = QStringLiteral("Shared laugh");
    clip.thumbnailUrl = std::move(thumbnail);
    clip.durationS = 12.5;
    clip.category = QStringLiteral("funny");
    return clip;
}

// The channel_id given here is the one the tests later expect in the path of the message request,
// /dm/channel/ch-1/message.
const QByteArray kChannel = R"({"channel_arn":"arn:c/1","channel_id":"ch-1"})";
const QByteArray kMessage = R"({"message_id":"m-1","channel_id":"ch-1","sender_id":"me","content":"x",)"
                            R"("created_at":"2026-01-15T10:00:00.123456Z","status":"sent"})";

} // namespace

class TestReflectionAndClipShare : public QObject {
    Q_OBJECT

private slots:
    // Each way through the card sends one feedback at most, in the backend's key order.
    void reflectionFeedback_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("body"); // empty: nothing sent
        QTest::addColumn<QString>("thanks"); // the submitted phase's line; empty: not submitted

        // The start shared by the expected bodies, with the two ids the test gives the controller.
        // The bodies are compared as bytes, so moving a key or adding a space in these rows breaks
        // the match.
        const QByteArray head = R"({"room_id":"room-1","partner_user_id":"p-1",)";
        const QByteArray thanks = "Thanks for your feedback";
        const QByteArray safe = "Thanks for helping keep Talvio safe";
        // Before an answer there is nothing to report, so leaving in the pause or at the open
        // question sends no feedback.
        QTest::newRow("leave during the pause") << QStringList { "leave" } << QByteArray() << "";
        QTest::newRow("leave at the question") << QStringList { "wait", "leave" } << QByteArray() << "";
        // Once a question is answered, destroying the controller sends what is known so far,
        // marked "primary" and not final. The thanks column is empty because no card is left to
        // look at.
        QTest::newRow("perhaps, then leave") << QStringList { "wait", "perhaps", "leave" }
                                             << head
                + R"("response":"perhaps","attributions":[],"submission_stage":"primary","is_final":false,)"
                  R"("feedback_schema_version":2})"
                                             << "";
        // The chip already submits the feedback as final, so the "leave" after it must not send a
        // second one. With the card gone, the thanks text of this row is not compared.
        QTest::newRow("yes, went deep, leave") << QStringList { "wait", "yes", "chip:went_deep", "leave" }
                                               << head
                + R"("response":"yes","attributions":["went_deep"],"submission_stage":"final","is_final":true,)"
                  R"("feedback_schema_version":2})"
                                               << QString(thanks);
        // Skipping the chips is a finished answer: the attributions are as empty as when leaving,
        // but the stage is "final" and is_final is true.
        QTest::newRow("perhaps, skip") << QStringList { "wait", "perhaps", "skip" }
                                       << head
                + R"("response":"perhaps","attributions":[],"submission_stage":"final","is_final":true,)"
                  R"("feedback_schema_version":2})"
                                       << QString(thanks);
        // "felt_unsafe" does not submit like the other chips but leads to the safety step, where
        // "report" sends. The concerns keep the order in which they were chosen, and details made
        // of spaces leave the "details" key out altogether.
        QTest::newRow("unsafe report, blank details") << QStringList { "wait", "no", "chip:felt_unsafe", "concern:spam",
            "concern:harassment", "details:  ", "report" }
                                                      << head
                + R"("response":"no","attributions":["felt_unsafe"],"concerns":["spam","harassment"],)"
                  R"("submission_stage":"final","is_final":true,"feedback_schema_version":2})"
                                                      << QString(safe);
        // The second "concern:spam" takes the first one back, so just the other concern is sent.
        // The details lose the spaces and the line break at their ends and keep the space between
        // the words.
        QTest::newRow("unsafe report, details trimmed, toggled off") << QStringList { "wait", "no", "chip:felt_unsafe",
            "concern:spam", "concern:age_misrepresentation", "concern:spam", "details:  He lied \n", "report" }
                                                                     << head
                + R"("response":"no","attributions":["felt_unsafe"],"concerns":["age_misrepresentation"],)"
                  R"("details":"He lied","submission_stage":"final","is_final":true,"feedback_schema_version":2})"
                                                                     << QString(safe);
        // Details past 300 end before the character the limit falls in.
        QTest::newRow("unsafe report, details cut before an emoji")
            << QStringList { "wait", "no", "chip:felt_unsafe", "concern:spam",
                   "details:" + QString(299, QLatin1Char('x')) + QString::fromUtf16(u"😀") + "y", "report" }
            << head + "\"response\":\"no\",\"attributions\":[\"felt_unsafe\"],\"concerns\":[\"spam\"],\"details\":\""
                + QByteArray(299, 'x')
                + "\",\"submission_stage\":\"final\",\"is_final\":true,\"feedback_schema_version\":2}"
            << QString(safe);
        // Back from the safety step with concerns still chosen: they are not sent, but the thanks
        // follow the concerns selected.
        QTest::newRow("back, then no chemistry")
            << QStringList { "wait", "no", "chip:felt_unsafe", "concern:spam", "back", "chip:no_chemistry" }
            << head
                + R"("response":"no","attributions":["no_chemistry"],"submission_stage":"final",)"
                  R"("is_final":true,"feedback_schema_version":2})"
            << QString(safe);
        // The card stays in the safety step: no request goes out, and the empty thanks column
        // makes the test check that the phase is not submitted.
        QTest::newRow("report without a concern does nothing")
            << QStringList { "wait", "no", "chip:felt_unsafe", "report" } << QByteArray() << "";
        // Leaving the safety step without submitting sends nothing, unlike leaving the chips.
        QTest::newRow("leave from the safety step")
            << QStringList { "wait", "no", "chip:felt_unsafe", "concern:spam", "leave" } << QByteArray() << "";
        // Going back drops "felt_unsafe" from the attributions, so leaving now sends the same
        // unfinished kind of feedback as leaving right after an answer, with an empty list.
        QTest::newRow("back from the safety step, then leave")
            << QStringList { "wait", "no", "chip:felt_unsafe", "back", "leave" }
            << head
                + R"("response":"no","attributions":[],"submission_stage":"primary","is_final":false,)"
                  R"("feedback_schema_version":2})"
            << "";
    }
    void reflectionFeedback()
    {
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, body);
        QFETCH(QString, thanks);
        ResultsFixture r;
        r.f.server.on("POST", kFeedback, FakeResponse::json({ { "success", true } }));
        // Held by a unique_ptr so that "leave" can destroy it in the middle of the test, as
        // closing the page would.
        auto card = std::make_unique<ConversationReflectionController>(QStringLiteral("room-1"), QStringLiteral("p-1"));
        card->start();
        play(r, card, steps);
        // A feedback goes out as the step is taken; its answer is read before the card is looked at.
        QVERIFY(ServerTime::settle());
        const auto sent = r.f.server.requestsTo(kFeedback, "POST");
        // An empty body column stands for no request at all; otherwise exactly one is expected, so
        // a feedback sent twice fails too.
        QCOMPARE(sent.size(), body.isEmpty() ? 0 : 1);
        if (!body.isEmpty()) {
            QCOMPARE(sent.first().body, body);
            QCOMPARE(sent.first().header("Authorization"), ("Bearer " + r.token).toUtf8());
        }
        // After "leave" there is no card to ask, so the phase is checked just for the rows that
        // keep theirs.
        if (card) {
            QCOMPARE(card->phase() == Phase::submitted, !thanks.isEmpty());
        }
        if (card && card->phase() == Phase::submitted) {
            // The line depends on whether concerns are selected, not on what was sent. That is why
            // the row that goes back and picks "no_chemistry" still expects the safety thanks.
            QCOMPARE(ConversationReflectionCard::thanksText(card->hasConcerns()), thanks);
            card.reset(); // leaving a finished card sends nothing more
            QVERIFY(ServerTime::settle());
            QCOMPARE(r.f.server.requestsTo(kFeedback, "POST").size(), sent.size());
        }
    }

    void questionWaitsForThePause()
    {
        ResultsFixture r;
        ConversationReflectionController card(QStringLiteral("room-1"), QStringLiteral("p-1"));
        card.start();
        // One millisecond short of the 2200 ms pause; the single millisecond advanced further down
        // completes it.
        r.f.clock.advance(2199);
        QCOMPARE(card.phase(), Phase::prePause);
        // An answer given during the pause is dropped and not kept for later, so answer() stays
        // empty.
        card.onAnswer(Answer::yes); // no tiles yet
        QVERIFY(!card.answer());
        r.f.clock.advance(1);
        QCOMPARE(card.phase(), Phase::question);
        // The controller has its own limit, apart from the one in the text field: 301 plain
        // letters become 300.
        card.setDetails(QString(301, QLatin1Char('x')));
        QCOMPARE(card.details().size(), 300);
    }

    // The details field keeps 300 units at most, cut before the character the limit falls in, and
    // counts what it keeps.
    void safetyDetailsKeepWholeCharacters()
    {
        ResultsFixture r;
        ConversationReflectionCard card(QStringLiteral("room-1"), QStringLiteral("p-1"));
        r.f.clock.advance(ConversationReflectionController::kPrePauseMs);
        // The answers go straight to the controller that the card owns, which moves the card to
        // the safety step without clicking through its tiles.
        card.controller()->onAnswer(Answer::no);
        card.controller()->onChipTap(QStringLiteral("felt_unsafe"));
        // Lets the 350 ms phase switch run out, with one 16 ms frame to spare, before the details
        // field is looked up.
        r.f.clock.advance(350 + 16);
        auto* details = card.findChild<QPlainTextEdit*>();
        QVERIFY(details);
        // The flag is one visible character made of four UTF-16 units, so the text would be 302
        // units long. The limit of 300 falls between the two halves of the flag; cutting there
        // would leave half a flag, so the whole flag goes and 298 units remain.
        const QString kept(298, QLatin1Char('x'));
        details->insertPlainText(kept + QString::fromUtf16(u"🇫🇮"));
        // The field, the controller and the counter must agree: the cut applies to the text the
        // user sees as well as to the copy that is sent.
        QCOMPARE(details->toPlainText(), kept);
        QCOMPARE(card.controller()->details(), kept);
        QVERIFY(WidgetTest::findByText(&card, QStringLiteral("298/300")));
    }

    // The question's three tiles carry their marks.
    void answerTilesCarryTheirMarks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::newRow("yes") << "Yes"
                             << "check";
        QTest::newRow("perhaps") << "Perhaps"
                                 << "question_mark";
        QTest::newRow("no") << "No"
                            << "close";
    }
    void answerTilesCarryTheirMarks()
    {
        QFETCH(QString, text);
        QFETCH(QString, icon);
        ResultsFixture r;
        ConversationReflectionCard card(QStringLiteral("room-1"), QStringLiteral("p-1"));
        // 400 ms more than the pause, enough for the 350 ms switch to the question to finish.
        r.f.clock.advance(ConversationReflectionController::kPrePauseMs + 400);
        QCOMPARE(card.controller()->phase(), Phase::question);
        // Widgets given to deleteLater() stay children until their delete event is handled.
        // Sending those events now keeps a leftover button from being found next to the real one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList icons;
        for (const ResultsButton* button : card.findChildren<ResultsButton*>()) {
            // A tile without an icon adds an empty name instead of nothing, so the comparison
            // shows whether the tile or its mark is missing. The list must hold exactly one entry,
            // which also rules out a doubled tile.
            if (button->text() == text)
                icons << (button->icon() ? MaterialIcons::name(*button->icon()) : QString());
        }
        QCOMPARE(icons, QStringList { icon });
    }

    // A new phase cross-fades in while the card's height moves over 350 ms; then the real
    // controls are back, shown and clickable.
    void phaseSwitchResizesTheCard()
    {
        ResultsFixture r;
        ConversationReflectionCard card(QStringLiteral("room-1"), QStringLiteral("p-1"));
        card.resize(360, card.heightForWidth(360));
        card.show();
        // The card has to be on screen, because isVisible() on its buttons, asked at the end, is
        // true only when their parents are shown as well.
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const int pauseHeight = card.heightForWidth(360);
        QVERIFY(!card.isSwitchingPhase());

        r.f.clock.advance(ConversationReflectionController::kPrePauseMs);
        QCOMPARE(card.controller()->phase(), Phase::question);
        QVERIFY(card.isSwitchingPhase());
        // The switch begins at the old height. A jump to the new one here would move whatever lies
        // around the card before the animation starts.
        QCOMPARE(card.heightForWidth(360), pauseHeight);
        // Half of the 350 ms, where the height has left the old value and not yet reached the new
        // one.
        r.f.clock.advance(175);
        const int midway = card.heightForWidth(360);
        r.f.clock.advance(175 + 16); // the last frame
        QVERIFY(!card.isSwitchingPhase());
        const int questionHeight = card.heightForWidth(360);
        QVERIFY(questionHeight != pauseHeight);
        // min and max keep the check valid whether the question is taller or shorter than the
        // pause. The comparison is strict, which is why the two heights must first be shown to
        // differ.
        QVERIFY(std::min(pauseHeight, questionHeight) < midway && midway < std::max(pauseHeight, questionHeight));
        const auto buttons = card.findChildren<QAbstractButton*>();
        // During the switch the controls may be hidden, so one visible button afterwards shows
        // that they have been put back.
        QVERIFY(std::any_of(buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->isVisible(); }));
    }

    // The page fades in and rises 30 points into place over 600 ms, then paints without its effect.
    void resultsPageEntrance()
    {
        ResultsFixture r;
        r.f.server.on("GET", "/video/transcript/{roomId}", FakeResponse::rawJson(R"({"status":"transcribing"})"));
        r.f.server.on("GET", "/friend-request/status/{userId}", FakeResponse::json({ { "status", nullptr } }));
        r.f.server.on("GET", "/video/clips/room/{roomId}", FakeResponse::json({ { "clips", Json::array() } }));
        VideoSessionResult result;
        result.roomId = result.sessionId = QStringLiteral("room-1");
        result.durationMs = 20'000;
        VideoCallResultsScreen screen(result);
        // A reference into the screen, so each check below reads the current state of the motion
        // as the clock moves.
        const EntranceMotion& entrance = *screen.entrance();
        QCOMPARE(entrance.opacity(), 0.0);
        QCOMPARE(entrance.offset(), 30.0);
        // Halfway through, both values must be strictly between their ends. The exact numbers are
        // left open, so the easing curve can change without breaking the test.
        r.f.clock.advance(300);
        QVERIFY(entrance.opacity() > 0.0 && entrance.opacity() < 1.0);
        QVERIFY(entrance.offset() > 0.0 && entrance.offset() < 30.0);
        // Together 616 ms, one frame past the 600 ms of the entrance, so the end values are exact.
        r.f.clock.advance(300 + 16); // the last frame
        QCOMPARE(entrance.opacity(), 1.0);
        QCOMPARE(entrance.offset(), 0.0);
        QVERIFY(!screen.findChild<EntranceEffect*>()->isEnabled());
    }

    void reflectionWithoutTokenSendsNothing()
    {
        ResultsFixture r(false);
        r.f.server.on("POST", kFeedback, FakeResponse::json({ { "success", true } }));
        ConversationReflectionController card(QStringLiteral("room-1"), QStringLiteral("p-1"));
        card.start();
        r.f.clock.advance(2200);
        card.onAnswer(Answer::yes);
        card.onSkip();
        // The card reaches its last phase although no feedback goes out, so the user gets the
        // thanks either way.
        QCOMPARE(card.phase(), Phase::submitted);
        QVERIFY(ServerTime::settle());
        // Counts requests to every path, not just the feedback one.
        QCOMPARE(r.f.server.requestCount(), 0);
    }

    void clipRequestContent_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("thumbnail"); // "-": absent
        QTest::addColumn<QString>("name"); // empty: none stored
        QTest::addColumn<QString>("content");
        QTest::newRow("caption and picture")
            << "We both love jazz"
            << "https://cdn.example/t.jpg"
            << "Ann"
            << R"(__CLIP_REQUEST__{"clip_id":"clip-1","caption":"We both love jazz","thumbnail_url":)"
               R"("https://cdn.example/t.jpg","duration_s":12.5,"category":"funny","requester_name":"Ann"})";
        QTest::newRow("reason for an empty caption, no picture, no name")
            << ""
            << "-"
            << ""
            << R"(__CLIP_REQUEST__{"clip_id":"clip-1","caption":"Shared laugh","thumbnail_url":"",)"
               R"("duration_s":12.5,"category":"funny","requester_name":"Someone"})";
    }
    void clipRequestContent()
    {
        QFETCH(QString, caption);
        QFETCH(QString, thumbnail);
        QFETCH(QString, name);
        ResultsFixture r;
        // Preferences is one shared instance, so the row without a name removes the stored one
        // instead of relying on nothing being there from an earlier row.
        if (name.isEmpty())
            Preferences::instance().remove(QStringLiteral("user_name"));
        else
            Preferences::instance().saveName(name);
        // "-" becomes an absent picture, which differs from an empty address. The requester's name
        // is read from the preferences set just above.
        QTEST(clipShareRequestContent(
                  clipOf(caption, thumbnail == "-" ? std::nullopt : std::optional(thumbnail)), clipRequesterName()),
            "content");
    }

    // The request goes into the one-to-one conversation with the partner; its snack bar says
    // what came of it.
    void clipShareOutcome_data()
    {
        QTest::addColumn<int>("channelStatus");
        QTest::addColumn<int>("sendStatus");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("isError");
        QTest::newRow("sent") << 200 << 200 << "Clip sharing request sent! Waiting for partner approval." << false;
        // The refusal comes from creating the channel, so the 200 for the message is never used.
        // The text after the colon is the "error" value from the server's answer.
        QTest::newRow("no conversation") << 403 << 200 << "Could not reach your partner: Blocked" << true;
        // The channel exists here and the message is refused, which gives a different opening to
        // the same server error.
        QTest::newRow("not sent") << 200 << 400 << "Failed to send clip request: Blocked" << true;
    }
    void clipShareOutcome()
    {
        QFETCH(int, channelStatus);
        QFETCH(int, sendStatus);
        ResultsFixture r;
        const auto refusal = FakeResponse::json({ { "error", "Blocked" } }, 400);
        r.f.server.on("POST", "/dm/channel/create",
            channelStatus == 200 ? FakeResponse::rawJson(kChannel)
                                 : FakeResponse::json({ { "error", "Blocked" } }, 403));
        r.f.server.on(
            "POST", "/dm/channel/{id}/message", sendStatus == 200 ? FakeResponse::rawJson(kMessage) : refusal);
        // The task is tied to this object and ends early when it goes, so it has to live until the
        // snack bar has come back.
        QObject caller;
        const auto snack = TaskTest::waitForTask(postClipShareRequest(
            clipOf(QStringLiteral("Jazz"), std::nullopt), QStringLiteral("p-1"), r.token, "Ann", &caller));
        QVERIFY(snack);
        QTEST(snack->text, "snack");
        QTEST(snack->isError, "isError");
        QCOMPARE(snack->durationMs, 4000);
        const auto created = r.f.server.requestsTo("/dm/channel/create");
        QCOMPARE(created.size(), 1);
        // The request names the partner alone; the sender's own id is not in the list.
        QVERIFY(created.first().json().value("participant_ids", Json()) == Json::array({ "p-1" }));
        const auto messages = r.f.server.requestsTo("/dm/channel/ch-1/message");
        // The message is posted only after a channel was created, so a refused channel must leave
        // this path untouched.
        QCOMPARE(messages.size(), channelStatus == 200 ? 1 : 0);
        if (!messages.isEmpty())
            QVERIFY(
                messages.first().json().value("content", "").starts_with("__CLIP_REQUEST__{\"clip_id\":\"clip-1\""));
    }

    void clipShareStopsWhenTheCallerGoes()
    {
        ResultsFixture r;
        // The delay keeps the first request open for 50 ms, so that deleting the caller falls
        // between creating the channel and posting the message.
        r.f.server.on("POST", "/dm/channel/create", FakeResponse::rawJson(kChannel).after(50));
        r.f.server.on("POST", "/dm/channel/{id}/message", FakeResponse::rawJson(kMessage));
        auto* caller = new QObject;
        const auto running = TaskTest::start(postClipShareRequest(
            clipOf(QStringLiteral("Jazz"), std::nullopt), QStringLiteral("p-1"), r.token, "Ann", caller));
        // Deleted while the task waits for the channel. It must neither touch the caller again nor
        // carry on with the message.
        delete caller;
        QVERIFY(QTest::qWaitFor([&] { return running.done(); }));
        // The task does finish, but without a snack bar, as there is no page left to show one.
        QVERIFY(!running.result());
        QCOMPARE(r.f.server.requestsTo("/dm/channel/ch-1/message").size(), 0);
    }
};

TALVIO_TEST_MAIN(TestReflectionAndClipShare)
#include "tst_reflection_and_clip_share.moc"
