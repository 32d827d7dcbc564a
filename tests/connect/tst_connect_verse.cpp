/*
 * Checks the connect tab's verse from the backend's reply to the chat it can open. Most steps run
 * through a ConnectTabRig: replies are registered first, the tab is opened, the verse is awaited,
 * then the top bar, the actions row and the explanation sheet are read. verseCases uses the rig's
 * own fake server with canned replies, while fakeBackendVerse points the app at a FakeBackend with
 * a signed-in account. discussMessage needs neither, since it only compares the built text.
 */
#include "app/config/env_config.h"
#include "app/core/design/styled_text.h"
#include "app/features/connect/home/connect_home_overlay.h"
#include "app/features/connect/home/connect_intent_top_bar.h"
#include "app/features/connect/home/connect_verse.h"
#include "app/features/connect/home/verse_actions_row.h"
#include "app/features/connect/home/verse_explain_sheet.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/connect/connect_tab_rig.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QTest>

namespace {

// These feed both the fake reply and the expectations. discussMessage spells the reference and the
// text out again in its expected string, so a change here has to be made there too.
constexpr auto kReference = "Isaiah 41:10";
constexpr auto kText = "Fear not, for I am with you.";
constexpr auto kReason = "You spoke about being afraid of the move.";

// A field that is not wanted is left out of the object altogether, not sent as null or empty, so
// the rows exercise a missing key.
Json verseReply(bool personalised, bool withId, bool withReason)
{
    Json reply { { "reference", kReference }, { "text", kText }, { "isPersonalized", personalised } };
    if (withId)
        reply["verse_id"] = "verse-isa-41-10";
    if (withReason)
        reply["reason"] = kReason;
    return reply;
}

// Waits, without moving the clock past the load's time limit, until the tab has taken the
// backend's verse or kept its own.
void waitForVerse(ConnectTabRig& r, bool personalised)
{
    // The request has to be seen first. Without this, the not personalised case could settle
    // before the tab had even asked, and would then pass without a reply.
    QVERIFY(WidgetTest::waitFor([&] { return !r.f.server.requestsTo("/verse/personalized").isEmpty(); }));
    // A personalised reply flips a flag that can be polled. A reply that is turned down changes
    // nothing visible, so that case can only let the exchange settle.
    if (personalised)
        QVERIFY(WidgetTest::waitFor([&] { return r.tab->verse()->isVersePersonalized(); }));
    else
        QVERIFY(ServerTime::settle());
}

ConnectIntentTopBar* topBar(ConnectTabRig& r)
{
    return qobject_cast<ConnectIntentTopBar*>(r.tab->overlay()->topBar());
}

// The link is an area inside the row, not a widget of its own, so the click goes to the row at the
// link's centre. The result is null when something other than the sheet ends up on top, which
// callers check.
VerseExplainSheet* openExplanation(ConnectTabRig& r)
{
    VerseActionsRow* row = topBar(r)->verseActions();
    QTest::mouseClick(row, Qt::LeftButton, {}, row->linkRect().center());
    r.settle();
    return qobject_cast<VerseExplainSheet*>(r.topWidget());
}

} // namespace

class TestConnectVerse : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, even a failed one, so the address of a row's local
    // FakeBackend does not stay set once that backend is destroyed.
    void cleanup() { EnvConfig::setApiBaseUrlOverride(QString()); }

    // What the top bar and the explanation sheet show for each kind of verse the backend sends.
    void verseCases_data()
    {
        QTest::addColumn<bool>("personalised");
        QTest::addColumn<bool>("withId");
        QTest::addColumn<bool>("withReason");
        QTest::addColumn<int>("explainStatus"); // 0: not asked
        QTest::addColumn<QString>("shown"); // the sheet's sentence
        // The rows pin the order in which the sheet picks its sentence: the fetched explanation,
        // then the verse's reason, then the default sentence. Here all three are possible and the
        // explanation wins.
        QTest::newRow("explained") << true << true << true << 200 << "Because you were afraid.";
        QTest::newRow("explanation failed: the reason") << true << true << true << 500 << kReason;
        QTest::newRow("no reason, no explanation")
            << true << true << false << 500 << VerseExplainSheet::kDefaultSentence;
        QTest::newRow("no id: no request, the reason") << true << false << true << 0 << kReason;
        QTest::newRow("no id, no reason") << true << false << false << 0 << VerseExplainSheet::kDefaultSentence;
        // The id and the reason are present, yet they must not matter. The test returns before it
        // reads the last two columns' expectations.
        QTest::newRow("not personalised") << false << true << true << 0 << QString();
    }
    void verseCases()
    {
        QFETCH(bool, personalised);
        QFETCH(bool, withId);
        QFETCH(bool, withReason);
        QFETCH(int, explainStatus);
        QFETCH(QString, shown);
        ConnectTabRig r;
        r.f.server.on("GET", "/verse/personalized", FakeResponse::json(verseReply(personalised, withId, withReason)));
        // Rows with status 0 get the 500 reply registered as well; for them the request count at
        // the end shows that it was never used.
        r.f.server.on("GET", "/verse/explain",
            explainStatus == 200 ? FakeResponse::json({ { "explanation", "Because you were afraid." } })
                                 : FakeResponse::json({ { "error", "down" } }, 500));
        r.open();
        // The tab starts on a verse of its own, drawn at random (it may be the backend's too).
        const QString ownReference = r.tab->verse()->verse().reference;
        waitForVerse(r, personalised);
        ConnectVerse* verse = r.tab->verse();
        QCOMPARE(verse->isVersePersonalized(), personalised);
        // A reply that is not personalised leaves the tab's verse alone, so the reference read
        // right after opening is expected, not the backend's.
        QCOMPARE(verse->verse().reference, personalised ? QString::fromLatin1(kReference) : ownReference);
        QCOMPARE(topBar(r)->verseText()->text().endsWith(QStringLiteral("\" — ") + verse->verse().reference), true);
        VerseActionsRow* row = topBar(r)->verseActions();
        // isVisibleTo asks whether the row would show if the tab did, so the result does not hang
        // on the tab itself being on screen.
        QCOMPARE(row->isVisibleTo(r.tab), personalised);
        if (!personalised)
            return;
        // Feedback icons depend on the id alone: a personalised verse without one still has its
        // row and its link, but no heart or cross.
        QCOMPARE(row->showsFeedbackIcons(), withId);

        VerseExplainSheet* sheet = openExplanation(r);
        QVERIFY(sheet);
        const auto tapped = r.f.events.take(QStringLiteral("why_this_verse_tapped"));
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped.constFirst().properties.value("verse_reference"), QVariant(kReference));
        // Without an id the sheet never waits.
        if (!withId)
            QVERIFY(!sheet->isLoading());
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(sheet->shownText(), shown);
        // Both 200 and 500 expect one request, so a failed explanation is not asked for again
        // while the sheet loads.
        QCOMPARE(r.f.server.requestsTo("/verse/explain").size(), explainStatus ? 1 : 0);
        if (explainStatus)
            QCOMPARE(r.f.server.requestsTo("/verse/explain").constFirst().queryValue("verse_id"),
                QString("verse-isa-41-10"));
    }

    // The message that takes the verse to the companion, with and without a reason.
    void discussMessage_data()
    {
        QTest::addColumn<bool>("withReason");
        QTest::addColumn<QString>("because");
        QTest::newRow("reason") << true << kReason;
        QTest::newRow("no reason") << false << "your recent conversations";
    }
    void discussMessage()
    {
        QFETCH(bool, withReason);
        QFETCH(QString, because);
        const BibleVerse verse = BibleVerse::fromJson(verseReply(true, true, withReason));
        // The message is compared whole, punctuation included, so rewording it in ConnectVerse
        // means rewording it here.
        QCOMPARE(ConnectVerse::discussMessage(verse),
            QStringLiteral("I just saw Isaiah 41:10 on my connect screen: \"Fear not, for I am with you.\" — The app "
                           "chose this verse for me based on ")
                + because
                + ". Can you explain why this verse might be meaningful for me right now and how it connects to "
                  "what I've been talking about?");
    }

    // Against the fake backend: every tap on the heart or the cross sends its feedback again, is
    // tracked and thanked for, and the icons stay; the explanation comes from the backend and
    // "Discuss with Talvio" opens the chat with the verse.
    void fakeBackendVerse_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("snack");
        QTest::newRow("helpful") << "helpful"
                                 << "Glad this resonated!";
        QTest::newRow("not for me") << "not_for_me"
                                    << "Thanks for the feedback";
    }
    void fakeBackendVerse()
    {
        QFETCH(QString, first);
        QFETCH(QString, snack);
        ConnectTabRig r;
        FakeBackend backend;
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString email = QStringLiteral("verse.reader@talvio.app");
        // The account has to exist before the token is requested by its email, and the sign-in
        // comes before the tab opens and loads its verse.
        backend.area<CognitoArea>().addAccount(email, QStringLiteral("Secret123!"));
        PartyRig::signIn(backend.area<CognitoArea>().signInIdToken(email), QString::fromLatin1(PartyRig::kMe));
        r.open();
        WidgetTest::waitFor([&] { return r.tab->verse()->isVersePersonalized(); });
        QVERIFY(r.tab->verse()->isVersePersonalized());
        VerseActionsRow* row = topBar(r)->verseActions();
        QVERIFY(row->showsFeedbackIcons());

        QStringList snacks;
        // A second ConnectVerse, apart from the tab's, lets the test catch the snack bar's text
        // and duration. Its requests and events land in the same recorders as the tab's, so they
        // count in the totals below.
        ConnectVerse verse([&](const QString& text, qint64 ms) {
            snacks << text;
            QCOMPARE(ms, ConnectVerse::kSnackBarMs);
        });
        verse.setVerse(r.tab->verse()->verse());
        verse.onVerseFeedback(first);
        verse.onVerseFeedback(first);
        // Compared straight after the two calls, with no wait for the server, so the thanks must
        // not depend on the reply. The repeated type is thanked for again, not switched off.
        QCOMPARE(snacks, (QStringList { snack, snack }));
        // The tab's own icons: each tap sends, the same icon again too.
        const QRect icon = first == QLatin1String("helpful") ? row->heartRect() : row->crossRect();
        QTest::mouseClick(row, Qt::LeftButton, {}, icon.center());
        QTest::mouseClick(row, Qt::LeftButton, {}, icon.center());
        // Two direct calls plus two clicks on the icon make four sends, all of the same type.
        const QStringList expected(4, first);
        QTRY_COMPARE(backend.server().requestsTo("/verse/feedback", "POST").size(), expected.size());
        QStringList sentTypes;
        for (const RecordedRequest& sent : backend.server().requestsTo("/verse/feedback", "POST"))
            sentTypes << QString::fromStdString(sent.json().value("feedback_type", std::string()));
        QCOMPARE(sentTypes, expected);
        QStringList trackedTypes;
        for (const auto& event : r.f.events.take(QStringLiteral("verse_feedback")))
            trackedTypes << event.properties.value("feedback_type").toString();
        QCOMPARE(trackedTypes, expected);

        VerseExplainSheet* sheet = openExplanation(r);
        QVERIFY(sheet);
        QTRY_VERIFY(!sheet->isLoading());
        // Checked before it is dereferenced below, and it also shows that the sentence came from
        // the backend rather than from the reason or the default.
        QVERIFY(sheet->explanation());
        QCOMPARE(sheet->shownText(), *sheet->explanation());
        const BibleVerse shownVerse = r.tab->verse()->verse();
        QTest::mouseClick(sheet->discussButton(), Qt::LeftButton);
        r.settle();
        auto* chat = qobject_cast<ChatHomeWrapper*>(r.topWidget());
        QVERIFY(chat);
        QCOMPARE(chat->initialMessage, std::optional<QString>(ConnectVerse::discussMessage(shownVerse)));
        // The sheet closed before the chat opened.
        QCOMPARE(r.root.navigator.depth(), 3);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc file has to be
// included below the class.
TALVIO_TEST_MAIN(TestConnectVerse)
#include "tst_connect_verse.moc"
