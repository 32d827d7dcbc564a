/*
 * Runs the intake wizard inside a real navigator and messenger window, drives it with keys, clicks
 * and controller calls, and compares the requests a local fake backend recorded and the
 * preferences left behind. Before each test or table row init() builds the clock, the server and a
 * signed-in account; open() then pushes the wizard and keeps the route's pending result, which
 * result() waits for. Two kinds of time are at work: page delays and animations run on the virtual
 * clock and move when a test advances it, while replies from the server arrive through the event
 * loop and have to be waited for.
 */
#include "app/config/env_config.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/account/notification_permission_screen.h"
#include "app/features/intake/deferral_service.h"
#include "app/features/intake/intake_dob_page.h"
#include "app/features/intake/intake_profile_picture_page.h"
#include "app/features/intake/intake_radio_page.h"
#include "app/features/intake/intake_select_page.h"
#include "app/features/intake/intake_wizard.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/services/api/intake/intake_service.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/intake_area.h"

#include <QApplication>
#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <cmath>

namespace {

// Bodies are compared as dumped text, so a null key differs from a missing one, and a mismatch
// prints both bodies in readable form.
QString wizardJsonText(const Json& json)
{
    return QString::fromStdString(json.dump());
}

const QString kWizardEmail = QStringLiteral("intake@talvio.app");

// The intake request as it must go out: every key in order, the wizard's answers in place.
Json intakeBody(const QString& userId, const Json& gender, const Json& dob, const Json& ethnicity = nullptr)
{
    // The keys are set in the order the request must have, since the dumped texts are compared. A
    // question without an answer goes out as null and is not left out: after the phase-2 gate
    // gender and dob are null and ethnicity is "Korean".
    Json body = Json::object();
    body["user_id"] = userId;
    body["gender"] = gender;
    body["dob"] = dob;
    body["spiritualAffiliation"] = nullptr;
    body["nationality"] = nullptr;
    body["ethnicity"] = ethnicity;
    // No question in these tests fills the remaining fields, yet the request must still name them.
    for (const char* key :
        { "religion", "current_therapy_motive", "past_therapy_experience", "symptoms", "family_mental_history",
            "substance_use", "trauma_history", "support_system", "self_harm", "medications", "current_past_diagnoses",
            "coping_strategies", "sleep_appetite_energy", "first_name", "last_name", "physical_activity" })
        body[key] = nullptr;
    return body;
}

} // namespace

// Lets IntakeOrigin be a column of a test table and be read back with QFETCH, as
// backOnTheFirstQuestion does. The macro has to stand outside the unnamed namespace and the class.
Q_DECLARE_METATYPE(IntakeOrigin)

// The wizard against the fake backend: which pages show, in which order and with which counter,
// where it ends for each origin, and what it sends.
class TestIntakeWizard : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    // Built anew by init(), so requests recorded and answers stored in one test don't show up in
    // the next.
    std::unique_ptr<FakeBackend> m_backend;
    // The top-level window around the navigator. Resetting it takes the wizard down too, which
    // closingMidSaveTouchesNothing uses to close the wizard in the middle of a save.
    std::unique_ptr<ScaffoldMessenger> m_messenger;
    // Set by open() and not owned here; use it only after open() and while m_messenger lives.
    Navigator* m_navigator = nullptr;
    // Turns null by itself once the wizard is deleted. Leaving the route may delete it before a
    // test looks, so the waits accept either a null pointer or hasNavigated().
    QPointer<IntakeWizard> m_wizard;
    // The pending result of the pushed route; empty until open() has pushed the wizard.
    std::optional<TaskTest::Running<QVariant>> m_result;
    QString m_userId;

    FakeHttpServer& server() { return m_backend->server(); }

    // Shows the wizard on a fresh navigator and returns once its first page is there. A
    // QTRY_VERIFY that fails in here leaves only this helper, and the calling test runs on.
    void open(IntakeOrigin origin, const QList<IntakeQuestion>& questions, InTakeModelRequest initial = {})
    {
        m_messenger = std::make_unique<ScaffoldMessenger>();
        m_navigator = new Navigator;
        m_messenger->setChild(m_navigator);
        m_messenger->resize(420, 860);
        m_navigator->setNavigatorKey(AppNavigator::navigatorKey());
        // A blank screen lies under the wizard, so the route has something to go back to when a
        // gate ends with a result.
        m_navigator->push(new QWidget);
        m_wizard = new IntakeWizard(origin, std::move(initial), questions);
        m_result.emplace(m_navigator->push(m_wizard));
        m_messenger->show();
        // The first page does not have to be there right after the push: in
        // nextAndBackSkipAnsweredQuestions the wizard opens on the second question because the
        // backend already holds the first answer, so it has to learn that before it picks a page.
        QTRY_VERIFY(m_wizard->currentPage());
    }

    // Gives nullptr when the current page is of another type or the wizard is gone, so fetching a
    // page also checks which kind is showing.
    template <class Page> Page* page() { return m_wizard ? qobject_cast<Page*>(m_wizard->currentPage()) : nullptr; }
    // Reads the text through the property system, so the label's class doesn't matter here;
    // without a counter the result is an empty string.
    QString counter()
    {
        auto* label = WidgetTest::find<QWidget>(m_wizard->currentPage(), "intakeCounter");
        return label ? label->property("text").toString() : QString();
    }
    bool hasSkip() { return WidgetTest::find<QWidget>(m_wizard->currentPage(), "intakeSkip") != nullptr; }
    // Empty when no snack bar is up, so it can be polled with QTRY_COMPARE until the message
    // appears.
    QString snackBarText()
    {
        QWidget* bar = m_messenger->currentSnackBar();
        auto* label = bar ? bar->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }

    // Types into each box directly, so the test does not depend on the focus moving from box to
    // box, and then confirms. "5", "1", "1990" is 1 May 1990 and is stored as 1990-05-01.
    void enterDob(const QString& month, const QString& day, const QString& year)
    {
        auto* dob = page<IntakeDobPage>();
        QVERIFY(dob);
        QTest::keyClicks(dob->monthBox(), month);
        QTest::keyClicks(dob->dayBox(), day);
        QTest::keyClicks(dob->yearBox(), year);
        WidgetTest::click(WidgetTest::find<FilledButton>(dob, "intakeConfirmDate"));
    }
    // The page moves on only after a short delay on the virtual clock. Without the advance a
    // second choose() right after the first would still meet the old page.
    void choose(const QString& label)
    {
        auto* radio = page<IntakeRadioPage>();
        QVERIFY(radio);
        radio->choose(label);
        m_f->clock.advance(IntakeRadioPage::kChooseDelayMs);
    }
    // Lets the wizard's leave run (after the frame) and gives the pushed route's result.
    QVariant result()
    {
        (void)QTest::qWaitFor([this] { return m_wizard.isNull() || m_wizard->hasNavigated(); }, 10000);
        // Advancing by zero moves no time on but runs the callbacks that are already due, and the
        // leave is one of them.
        m_f->clock.advance(0);
        (void)QTest::qWaitFor([this] { return m_result->done(); }, 5000);
        // A route that never ends gives a text that no test expects, so the comparison fails with
        // a clear value instead of asking an unfinished task for its result.
        return m_result->done() ? m_result->result() : QVariant(QStringLiteral("still open"));
    }
    // std::nullopt means the flag was never written, which the tests tell apart from a stored
    // false.
    std::optional<bool> flag(const QString& key) { return Preferences::instance().getBool(key); }

private slots:
    // Qt Test calls this before each test function and again before each row of a table, so rows
    // start from the same state.
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        // Before the sign-in: the ID token is issued on the virtual clock.
        m_f->clock.setNow(QDateTime(QDate(2026, 5, 20), QTime(12, 0)));
        m_backend = std::make_unique<FakeBackend>();
        m_backend->listen();
        // Read after listen(), so the address is that of the running server. The override is
        // global and outlives the backend, which is why cleanup() clears it.
        EnvConfig::setApiBaseUrlOverride(m_backend->baseUrl().toString());
        CognitoArea& pool = m_backend->area<CognitoArea>();
        // The id given to the new account is the one expected in the request bodies and at the end
        // of the preference keys.
        m_userId = pool.addAccount(kWizardEmail, QStringLiteral("Secret123!"));
        m_f->auth->signIn(pool.signInIdToken(kWizardEmail));
    }
    // Runs after failed tests too. The order matters: the pending result goes first, then the
    // window with the wizard, then the server it talks to, and the fixture with the clock last.
    // Resetting an empty pointer does nothing, so a test may already have dropped some of them.
    void cleanup()
    {
        m_result.reset();
        m_messenger.reset();
        m_backend.reset();
        m_f.reset();
        EnvConfig::setApiBaseUrlOverride({});
    }

    // The phase-1 gate: two required questions, the photo step as question 3 of 3, and the
    // answers sent in the backend's key order; it ends with true and its phase flag.
    void phaseOneGate()
    {
        open(IntakeOrigin::connectGate, kPhase1Questions());
        QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("select-dob"));
        QCOMPARE(counter(), QStringLiteral("Question 1 of 3"));
        QVERIFY(!hasSkip());
        // Confirming the date changes the page at once, with no clock to advance, unlike a choice
        // on a radio page.
        enterDob("5", "1", "1990");
        QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("radio-gender"));
        QCOMPARE(counter(), QStringLiteral("Question 2 of 3"));
        QVERIFY(!hasSkip());
        choose("Female");
        QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("profile-picture"));
        QCOMPARE(counter(), QStringLiteral("Question 3 of 3"));
        // Back from the photo step shows the question again, with its answer.
        m_wizard->controller()->back();
        QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("radio-gender"));
        QCOMPARE(page<IntakeRadioPage>()->selected(), QStringLiteral("Female"));
        // The gender is already answered, so next() goes on without a new choice.
        m_wizard->controller()->next();
        // Skipping the photo still completes the gate with true; skipping a question in the
        // phase-2 gate ends it with false, as skipping() shows.
        WidgetTest::click(WidgetTest::find<FilledButton>(m_wizard->currentPage(), "intakeSkip"));

        QCOMPARE(result(), QVariant(true));
        QCOMPARE(wizardJsonText(server().requestsTo("/updateIntake").constFirst().json()),
            wizardJsonText(intakeBody(m_userId, "Female", "1990-05-01")));
        // This request names only the user and the field that was answered here; the date of birth
        // travels in the intake request above and is not repeated.
        QCOMPARE(wizardJsonText(server().requestsTo("/updateUserInfo").constFirst().json()),
            wizardJsonText(Json({ { "user_id", m_userId }, { "gender", "Female" } })));
        // Neither phase-1 question is a matching signal, so that endpoint must not be called at
        // all, not even with an empty body.
        QVERIFY(server().requestsTo("/profile/onboarding-signals").isEmpty());
        QCOMPARE(flag("intake_phase1_complete_" + m_userId), true);
        // Completing one phase leaves the other's flag unwritten, while the general onboarding
        // flag is set by phase 1 alone.
        QCOMPARE(flag(IntakeService::phase2FlagKey(m_userId)), std::nullopt);
        QCOMPARE(flag("onboarding_completed_" + m_userId), true);
        QCOMPARE(Preferences::instance().getString("intake_dob_" + m_userId), QStringLiteral("1990-05-01"));
    }

    // The phase-2 gate counts only its questions, lets every one be skipped and completes right
    // after the last, sending the matching signals as backend ids.
    void phaseTwoGate()
    {
        open(IntakeOrigin::genderPreferenceGate, kPhase2Questions());
        QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("select-ethnicity"));
        QCOMPARE(counter(), QStringLiteral("Question 1 of 5"));
        QVERIFY(hasSkip());
        auto* select = page<IntakeSelectPage>();
        // Tapping a category opens it and answers nothing; tapping a sub-category inside it is the
        // answer and moves to the next page.
        select->tapItem("Asian");
        QCOMPARE(select->openCategory(), QStringLiteral("Asian"));
        select->tapItem("Korean");
        QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("radio-faithJourney"));
        QVERIFY(hasSkip());
        choose("New believer");
        choose("Deep & reflective");
        // Ethnicity, faith journey and vibe are answered by now, so the fourth question is
        // showing.
        QCOMPARE(counter(), QStringLiteral("Question 4 of 5"));
        choose("Career change");
        choose("Anglican / Episcopal");

        QCOMPARE(result(), QVariant(true));
        // The ethnicity goes out as its label in the intake and user requests; the four signals
        // travel in a request of their own, in an order that differs from the order of the
        // questions.
        QCOMPARE(wizardJsonText(server().requestsTo("/updateIntake").constFirst().json()),
            wizardJsonText(intakeBody(m_userId, nullptr, nullptr, "Korean")));
        QCOMPARE(wizardJsonText(server().requestsTo("/profile/onboarding-signals").constFirst().json()),
            wizardJsonText(Json({ { "vibe_preference", "deep_reflective" }, { "life_stage", "career_change" },
                { "faith_journey", "new_believer" }, { "denomination", "anglican" } })));
        QCOMPARE(wizardJsonText(server().requestsTo("/updateUserInfo").constFirst().json()),
            wizardJsonText(Json({ { "user_id", m_userId }, { "ethnicity", "Korean" } })));
        QCOMPARE(flag(IntakeService::phase2FlagKey(m_userId)), true);
    }

    // The wizard closed while the rest of its save is on its way: the save goes on with the
    // answers as they were, and nothing touches the closed wizard (run it under the sanitizers).
    void closingMidSaveTouchesNothing()
    {
        // Stays null until the server has received the request, which makes it the sign that the
        // save is under way.
        QPointer<ResponseWriter> held;
        bool first = true;
        // std::exchange gives true on the first call alone: that request is held open with no
        // body, and later ones are answered at once. The save therefore stops halfway for as long
        // as the test needs.
        server().on("PUT", "/updateUserInfo", [&](const RecordedRequest&) {
            if (!std::exchange(first, false))
                return FakeResponse::json({ { "success", true } });
            return FakeResponse::manual([&](ResponseWriter* writer) { held = writer; }, 200, "application/json");
        });
        open(IntakeOrigin::genderPreferenceGate, kPhase2Questions());
        auto* select = page<IntakeSelectPage>();
        select->tapItem("Asian");
        select->tapItem("Korean");
        choose("New believer");
        choose("Deep & reflective");
        choose("Career change");
        choose("Anglican / Episcopal");
        QVERIFY(WidgetTest::waitFor([&] { return !held.isNull(); }));

        // Same order as in cleanup(): the pending result first, then the window.
        m_result.reset();
        m_messenger.reset();
        // Objects given to deleteLater() would otherwise live until the event loop gets to them;
        // this deletes them now, so that the wizard is really gone before the held reply arrives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_wizard.isNull());
        // Lets the save continue with no wizard left. A callback still using the wizard would
        // touch freed memory here.
        held->write(R"({"success":true})");
        held->finish();

        // The second request to this route can only come from the part of the save after the held
        // reply, so it proves that the save went on.
        QVERIFY(WidgetTest::waitFor([&] { return server().requestsTo("/updateUserInfo").size() == 2; }));
        QCOMPARE(wizardJsonText(server().requestsTo("/profile/onboarding-signals").constFirst().json()),
            wizardJsonText(Json({ { "vibe_preference", "deep_reflective" }, { "life_stage", "career_change" },
                { "faith_journey", "new_believer" }, { "denomination", "anglican" } })));
        QCOMPARE(
            wizardJsonText(server().requestsTo("/updateUserInfo").constLast().json()).contains("onboarding"), true);
    }

    // The explanation under "What does this mean?" fades in over 200 ms and out again.
    void infoPanelFadesInAndOut()
    {
        open(IntakeOrigin::genderPreferenceGate, kPhase2Questions());
        auto* select = page<IntakeSelectPage>();
        auto* text = select->findChild<QWidget*>(QStringLiteral("intakeInfoText"));
        QVERIFY(text && text->isHidden());
        // Reads the effect anew at each call, so the same lambda serves before, during and after
        // the fade.
        const auto opacity = [text] { return static_cast<QGraphicsOpacityEffect*>(text->graphicsEffect())->opacity(); };

        select->toggleInfo();
        QVERIFY(select->isInfoExpanded() && !text->isHidden());
        m_f->clock.advance(100);
        // 100 of 200 ms is the middle of the fade. The wide bounds check that it is under way
        // without fixing the shape of its curve.
        QVERIFY2(opacity() > 0.2 && opacity() < 0.8, qPrintable(QString::number(opacity())));
        // 100 + 120 = 220 ms is past the end, so the opacity must have reached exactly 1.
        m_f->clock.advance(120);
        QCOMPARE(opacity(), 1.0);

        select->toggleInfo();
        // Closing must not hide the text at once, or there would be nothing left to fade; it is
        // hidden when the fade has ended.
        QVERIFY(!text->isHidden());
        m_f->clock.advance(220);
        QVERIFY(text->isHidden());
        QCOMPARE(opacity(), 0.0);
    }

    // A tile held down shrinks to 98 % over 120 ms and comes back as fast once let go; the chosen
    // option's dot grows over 150 ms (its look turns over 180 ms), and the dot of the option left
    // vanishes as fast.
    void radioTilesAnimate_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<qint64>("afterMs");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("dot");
        // Half of the 120 ms gives half of the way from 1.0 to 0.98, which is 0.99. The dot stays
        // at 0, as holding a tile doesn't choose it yet.
        QTest::newRow("held, 60 ms") << "hold" << qint64(60) << 0.99 << 0.0;
        QTest::newRow("held, 120 ms") << "hold" << qint64(120) << 0.98 << 0.0;
        // The tile grows back from 0.98 to 0.99 in 60 of 120 ms, while the dot is at 60 / 150 =
        // 0.4.
        QTest::newRow("let go and chosen, 60 ms") << "let go" << qint64(60) << 0.99 << 0.4;
        QTest::newRow("let go and chosen, 150 ms") << "let go" << qint64(150) << 1.0 << 1.0;
        // The dot shrinks from 1: after 75 of 150 ms one half is left. The scale stays at 1.0
        // because this step presses no tile.
        QTest::newRow("left for another, 75 ms") << "leave" << qint64(75) << 1.0 << 0.5;
        QTest::newRow("left for another, 150 ms") << "leave" << qint64(150) << 1.0 << 0.0;
    }
    void radioTilesAnimate()
    {
        QFETCH(QString, step);
        QFETCH(qint64, afterMs);
        QFETCH(double, scale);
        QFETCH(double, dot);
        // The page stands alone here, with no wizard around it and with empty actions, so a choice
        // leads nowhere and the tile can be watched to the end.
        IntakeRadioPage radio(QStringLiteral("Gender"), { QStringLiteral("Female"), QStringLiteral("Male") }, nullptr,
            IntakePageActions {}, QString());
        radio.resize(420, 600);
        radio.show();
        m_f->clock.advance(1000);
        RadioTile* tile = radio.tiles().at(0);
        if (step == "leave") {
            radio.choose(QStringLiteral("Female"));
            // Lets the first choice finish, so the dot starts to shrink from its full size;
            // otherwise the expected 0.5 would not hold.
            m_f->clock.advance(1000);
            radio.choose(QStringLiteral("Male"));
        } else {
            QTest::mousePress(tile, Qt::LeftButton);
            if (step == "let go") {
                // 200 ms is longer than the 120 ms of the shrinking, so the way back starts at
                // exactly 0.98.
                m_f->clock.advance(200);
                QTest::mouseRelease(tile, Qt::LeftButton);
                QVERIFY(tile->isSelected());
            }
        }
        m_f->clock.advance(afterMs);
        // The expected scales lie 0.01 apart, so the tolerance must stay well below that to tell
        // them apart.
        QVERIFY2(std::abs(tile->scale() - scale) < 0.001, qPrintable(QString::number(tile->scale())));
        QVERIFY2(std::abs(tile->markDot() - dot) < 0.01, qPrintable(QString::number(tile->markDot())));
    }

    // Next passes over answered questions; back goes to the nearest unanswered one.
    void nextAndBackSkipAnsweredQuestions()
    {
        // Stored on the backend before the wizard opens, so the wizard finds the first question
        // answered and starts on the second.
        m_backend->area<IntakeArea>().setAnswer(m_userId, "ethnicity", "Irish");
        open(IntakeOrigin::genderPreferenceGate, kPhase2Questions());
        QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("radio-faithJourney"));
        choose("Growing");
        // The page is now the vibe question, and both questions before it are answered. With no
        // unanswered one to go to, back shows the page just before.
        m_wizard->controller()->back();
        QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("radio-faithJourney"));
        m_wizard->controller()->back();
        // Every earlier answer is given: one step back.
        QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("select-ethnicity"));
        // The stored answer is a sub-category, yet the page lists the categories first; the check
        // mark shows once the right category is open.
        QVERIFY(page<IntakeSelectPage>()->visibleItems().contains("White or European"));
        page<IntakeSelectPage>()->tapItem("White or European");
        QVERIFY(page<IntakeSelectPage>()->isChecked("Irish"));
        // Faith journey was answered with "Growing" above, so next passes over it and lands on the
        // vibe question.
        m_wizard->controller()->next();
        QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("radio-vibePreference"));
    }

    // Back on the first question, for each origin.
    void backOnTheFirstQuestion_data()
    {
        QTest::addColumn<IntakeOrigin>("origin");
        QTest::addColumn<bool>("answered");
        // The outcome is "false" for a gate's result, "notification screen" for the screen that
        // follows, or else the exact snack bar text.
        QTest::addColumn<QString>("outcome");
        QTest::newRow("phase-1 gate") << IntakeOrigin::connectGate << false << "false";
        QTest::newRow("phase-2 gate") << IntakeOrigin::genderPreferenceGate << false << "false";
        QTest::newRow("sign-up, unanswered")
            << IntakeOrigin::authFlow << false << "Please complete your date of birth and gender to continue.";
        QTest::newRow("sign-up, answered") << IntakeOrigin::preScreen << true << "notification screen";
    }
    void backOnTheFirstQuestion()
    {
        QFETCH(IntakeOrigin, origin);
        QFETCH(bool, answered);
        QFETCH(QString, outcome);
        InTakeModelRequest initial;
        if (answered) {
            initial.dob = "1990-05-01";
            initial.gender = "Male";
        }
        open(origin, origin == IntakeOrigin::genderPreferenceGate ? kPhase2Questions() : kPhase1Questions(), initial);
        // Holds with answers as well: when both questions are already answered the wizard still
        // starts on the first one.
        QCOMPARE(m_wizard->controller()->currentIndex(), 0);
        m_wizard->controller()->back();
        if (outcome == QLatin1String("false")) {
            // A gate left this way must not save anything, so no intake request may have gone out.
            QCOMPARE(result(), QVariant(false));
            QVERIFY(server().requestsTo("/updateIntake").isEmpty());
        } else if (outcome == QLatin1String("notification screen")) {
            // The success dialog closes itself after a second, then the wizard replaces itself.
            QTRY_VERIFY(m_navigator->topRoute()->isPopup());
            m_f->clock.advance(IntakeWizard::kSuccessDialogMs);
            // The wizard may already be deleted when this looks, so a null pointer counts as
            // having left.
            QTRY_VERIFY(m_wizard.isNull() || m_wizard->hasNavigated());
            m_f->clock.advance(0);
            QTRY_VERIFY(dynamic_cast<NotificationPermissionScreen*>(m_navigator->currentScreen()));
            // The cast is safe to make static because the line above has just checked the type.
            QVERIFY(static_cast<NotificationPermissionScreen*>(m_navigator->currentScreen())->fromOnboarding);
            // Going through the dialog and the replacement must not save a second time.
            QCOMPARE(server().requestsTo("/updateIntake").size(), 1);
        } else {
            QCOMPARE(snackBarText(), outcome);
            QVERIFY(!m_wizard->hasNavigated());
        }
    }

    // Escape is the wizard's back wherever the keyboard focus is: in the search field, taken
    // away by a tap on a part of the page without a control, or gone with the page that held it.
    // One question back each time; the wizard stays on its navigator with its answers.
    void escapeStepsBackWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("backTo");
        QTest::newRow("in the search field") << "field"
                                             << "radio-gender";
        QTest::newRow("taken away by a tap beside the controls") << "tapped away"
                                                                 << "radio-gender";
        QTest::newRow("gone with its page") << "gone"
                                            << "select-ethnicity";
    }
    void escapeStepsBackWhereverTheFocusIs()
    {
        QFETCH(QString, focus);
        QFETCH(QString, backTo);
        open(IntakeOrigin::authFlow, kPhase1Questions() + kPhase2Questions());
        // Keyboard focus counts only in an active window, so the test makes it active itself and
        // does not rely on the platform to do so.
        QApplication::setActiveWindow(m_messenger.get());
        while (m_wizard->currentPageKey() != QLatin1String("select-ethnicity"))
            m_wizard->controller()->next();
        // Ends the page transition first; a page still moving would not be where the clicks below
        // are aimed.
        m_f->clock.advance(IntakeWizard::kTransitionMs);
        QWindow* window = m_messenger->windowHandle();
        // Clicks the window at the widget's position instead of the widget itself, so Qt picks the
        // receiver and moves the focus as it does for a real mouse.
        const auto clickAt = [&](QWidget* widget) {
            QTest::mouseClick(window, Qt::LeftButton, {}, widget->mapTo(m_messenger.get(), widget->rect().center()));
        };
        QLineEdit* search = page<IntakeSelectPage>()->searchField();
        clickAt(search);
        QCOMPARE(QApplication::focusWidget(), search);
        if (focus == "tapped away") {
            auto* title = WidgetTest::find<QWidget>(m_wizard->currentPage(), "intakeTitle");
            // Makes sure the title is the topmost widget at that point; otherwise the click would
            // land on something else and prove nothing.
            QCOMPARE(m_messenger->childAt(title->mapTo(m_messenger.get(), title->rect().center())), title);
            clickAt(title);
            QCOMPARE(QApplication::focusWidget(), nullptr);
        } else if (focus == "gone") {
            m_wizard->controller()->next();
            // The old page has to be deleted for its focused field to go with it, and deferred
            // deletes would otherwise wait for the event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("radio-faithJourney"));
            QCOMPARE(QApplication::focusWidget(), nullptr);
        }

        // Sent to the window, because in two of the rows no widget has the focus. From the
        // ethnicity question back leads to gender; in the "gone" row the page is already the faith
        // journey, so back leads to ethnicity.
        QTest::keyClick(window, Qt::Key_Escape);
        // The navigator must not take Escape as its own back, which would close the whole wizard.
        QCOMPARE(m_navigator->currentScreen(), m_wizard.data());
        QCOMPARE(m_wizard->currentPageKey(), backTo);
        QVERIFY(!m_result->done());
    }

    // A failed save keeps the wizard open with every answer, counts no phase done and says so;
    // the next try saves.
    void failedSaveKeepsTheAnswers()
    {
        // Replaces the backend's own handler with a refusal. The server's message must not reach
        // the user; the snack bar below shows a fixed text.
        server().on("PUT", "/updateIntake", FakeResponse::json({ { "message", "Database unavailable" } }, 400));
        open(IntakeOrigin::connectGate, kPhase1Questions());
        enterDob("12", "24", "1985");
        choose("Male");
        WidgetTest::click(WidgetTest::find<FilledButton>(m_wizard->currentPage(), "intakeLater"));
        QTRY_COMPARE(snackBarText(), QStringLiteral("Could not save intake. Please try again."));
        // The saving state must end with the failure, or the second click below would start
        // nothing.
        QVERIFY(!m_wizard->controller()->isSaving());
        QVERIFY(!m_wizard->hasNavigated());
        QVERIFY(!m_result->done());
        QCOMPARE(m_wizard->controller()->answerText("dob"), QStringLiteral("1985-12-24"));
        QCOMPARE(m_wizard->controller()->answerText("gender"), QStringLiteral("Male"));
        QCOMPARE(flag("intake_phase1_complete_" + m_userId), std::nullopt);
        QCOMPARE(flag("onboarding_completed_" + m_userId), std::nullopt);
        // The intake request comes first, and when it fails the requests after it are not sent.
        QVERIFY(server().requestsTo("/updateUserInfo").isEmpty());

        server().removeRoutes("/updateIntake");
        // Removing the routes leaves the path without a handler, so the area installs its own
        // again before the retry.
        m_backend->area<IntakeArea>().install(*m_backend);
        // The same button on the same page, with nothing entered again: the answers come from what
        // the wizard kept.
        WidgetTest::click(WidgetTest::find<FilledButton>(m_wizard->currentPage(), "intakeLater"));
        QCOMPARE(result(), QVariant(true));
        QCOMPARE(flag("intake_phase1_complete_" + m_userId), true);
    }

    // Skipping saves what was answered, records the deferral and ends a gate with false.
    void skipping()
    {
        open(IntakeOrigin::genderPreferenceGate, kPhase2Questions());
        page<IntakeSelectPage>()->tapItem("Other");
        // Answers the ethnicity and moves on, so the skip below is pressed on the faith journey,
        // and that is the question recorded as deferred.
        page<IntakeSelectPage>()->tapItem("First Nations");
        WidgetTest::click(WidgetTest::find<FilledButton>(m_wizard->currentPage(), "intakeSkip"));
        QCOMPARE(result(), QVariant(false));
        QCOMPARE(wizardJsonText(server().requestsTo("/updateIntake").constFirst().json()),
            wizardJsonText(intakeBody(m_userId, nullptr, nullptr, "First Nations")));
        QVERIFY(DeferralService().load().contains("faithJourney"));
        // A skipped gate is not a completed one: the phase flag stays unwritten although an answer
        // was saved.
        QCOMPARE(flag(IntakeService::phase2FlagKey(m_userId)), std::nullopt);
    }
    // In a sign-up wizard a skip first needs the date of birth, then the gender: without one, that
    // question becomes current and the snack bar asks for it; with both, the skip leaves.
    void aSkipStopsOnAMissingDateOfBirthOrGender()
    {
        open(IntakeOrigin::authFlow, kPhase1Questions() + kPhase2Questions());
        // Goes forward with next(), which passes questions without an answer too, and does nothing
        // if the ethnicity page is already showing.
        const auto skipFromEthnicity = [this] {
            while (m_wizard->currentPageKey() != QLatin1String("select-ethnicity"))
                m_wizard->controller()->next();
            WidgetTest::click(WidgetTest::find<FilledButton>(m_wizard->currentPage(), "intakeSkip"));
        };
        skipFromEthnicity();
        QTRY_COMPARE(snackBarText(), QStringLiteral("Please confirm your date of birth to continue."));
        QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("select-dob"));
        QVERIFY(!m_wizard->hasNavigated());

        // Confirming the date moves to the gender question; the helper then walks past it
        // unanswered, so now the gender is what is missing.
        enterDob("5", "1", "1990");
        skipFromEthnicity();
        QTRY_COMPARE(snackBarText(), QStringLiteral("Please select your gender to continue."));
        QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("radio-gender"));
        QVERIFY(!m_wizard->hasNavigated());

        choose("Female");
        skipFromEthnicity();
        QTRY_VERIFY(m_wizard.isNull() || m_wizard->hasNavigated());
        m_f->clock.advance(0);
        QTRY_VERIFY(dynamic_cast<NotificationPermissionScreen*>(m_navigator->currentScreen()));
        // The deferral names the question on which the skip was pressed.
        QVERIFY(DeferralService().load().contains("ethnicity"));
    }

    void skipWithoutAnswersSendsNothing()
    {
        open(IntakeOrigin::genderPreferenceGate, kPhase2Questions());
        WidgetTest::click(WidgetTest::find<FilledButton>(m_wizard->currentPage(), "intakeSkip"));
        QCOMPARE(result(), QVariant(false));
        QVERIFY(server().requestsTo("/updateIntake").isEmpty());
        // The deferral is kept locally even when there is no answer to send.
        QVERIFY(DeferralService().load().contains("ethnicity"));
    }

    // The date page's own checks, through its boxes.
    void datePageErrors_data()
    {
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("error");
        QTest::newRow("29 Feb 2001") << "02"
                                     << "29"
                                     << "2001"
                                     << "Enter a valid date (MM/DD/YYYY)";
        QTest::newRow("before 1900") << "01"
                                     << "01"
                                     << "1899"
                                     << "Enter a valid date (MM/DD/YYYY)";
        // init() sets the clock to 20 May 2026, so this 18th birthday is one day away. The date
        // itself is valid, which is why it has a message of its own.
        QTest::newRow("18 tomorrow") << "05"
                                     << "21"
                                     << "2008"
                                     << "You must be 18 or older to use Talvio.";
    }
    void datePageErrors()
    {
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QString, year);
        QFETCH(QString, error);
        open(IntakeOrigin::connectGate, kPhase1Questions());
        enterDob(month, day, year);
        QCOMPARE(page<IntakeDobPage>()->errorText(), error);
        // A refused date must not count as an answer, whether it is impossible or merely too
        // recent.
        QCOMPARE(m_wizard->controller()->answerText("dob"), QString());
        // Typing clears it.
        QTest::keyClick(page<IntakeDobPage>()->yearBox(), Qt::Key_Backspace);
        QCOMPARE(page<IntakeDobPage>()->errorText(), QString());
    }

    // The photo step's source sheet is modal: a click anywhere on it (its title, its handle, the
    // panel's margin) leaves it the keyboard, so Escape closes the sheet alone and the photo step
    // stays; Tab and Shift+Tab go round the sheet and never reach the page behind it.
    void photoSourceSheetKeepsTheKeyboard_data()
    {
        // An empty "clickOn" means no click. After the optional click the keys are pressed one by
        // one, and "sheetOpen" is the state expected at the end.
        QTest::addColumn<QString>("clickOn");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("sheetOpen");
        QTest::newRow("title clicked, Escape") << "title" << QStringList { "Esc" } << false;
        QTest::newRow("handle clicked, Escape") << "handle" << QStringList { "Esc" } << false;
        QTest::newRow("margin clicked, Escape") << "margin" << QStringList { "Esc" } << false;
        QTest::newRow("Tab again and again") << "" << QStringList(6, QStringLiteral("Tab")) << true;
        QTest::newRow("Shift+Tab again and again") << "" << QStringList(6, QStringLiteral("Shift+Tab")) << true;
    }
    void photoSourceSheetKeepsTheKeyboard()
    {
        QFETCH(QString, clickOn);
        QFETCH(QStringList, keys);
        QFETCH(bool, sheetOpen);
        // With both answers given beforehand, a single next() goes from the first question
        // straight to the photo step.
        InTakeModelRequest answered;
        answered.gender = "Female";
        answered.dob = "1990-05-01";
        open(IntakeOrigin::connectGate, kPhase1Questions(), answered);
        QApplication::setActiveWindow(m_messenger.get());
        m_wizard->controller()->next();
        m_f->clock.advance(IntakeWizard::kTransitionMs);
        auto* photo = page<IntakeProfilePicturePage>();
        // While the page is checking it may finish by itself, as in storedPhotoFinishesAtOnce;
        // here no photo is stored, so it must be ready for the button.
        QVERIFY(photo && !photo->isChecking());
        WidgetTest::click(photo->mainButton());
        IntakePhotoSourceSheet* sheet = photo->sourceSheet();
        QVERIFY(sheet->isOpen());
        // isAncestorOf() is false for the widget itself, so the sheet is compared separately. No
        // focus at all counts as outside.
        const auto focusInSheet = [sheet] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == sheet || sheet->isAncestorOf(focus));
        };
        // The sheet has to take the focus when it opens, before any click or key.
        QVERIFY(focusInSheet());

        QWindow* window = m_messenger->windowHandle();
        if (!clickOn.isEmpty()) {
            QWidget* handle = WidgetTest::find<QWidget>(sheet, "sheetHandle");
            QWidget* target = handle;
            QPoint at = handle->rect().center();
            if (clickOn == "title") {
                for (auto* text : sheet->findChildren<StyledText*>()) {
                    if (text->text() == QLatin1String("Add Profile Photo"))
                        target = text;
                }
                at = target->rect().center();
            } else if (clickOn == "margin") {
                // The handle's parent is the panel. A point 8 pixels from its left edge, at half
                // its height, lies in the margin beside the controls.
                target = handle->parentWidget();
                at = QPoint(8, target->height() / 2);
            }
            const QPoint inWindow = target->mapTo(m_messenger.get(), at);
            // Confirms that the click will hit the intended part and not a control lying over it.
            QCOMPARE(m_messenger->childAt(inWindow), target);
            QTest::mouseClick(window, Qt::LeftButton, {}, inWindow);
            QVERIFY(sheet->isOpen());
        }
        for (const QString& key : keys) {
            // Turns text such as "Shift+Tab" into its key and modifiers, which keyClick takes
            // separately.
            const QKeyCombination combination = QKeySequence(key)[0];
            QTest::keyClick(window, combination.key(), combination.keyboardModifiers());
            QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("profile-picture"));
            // After Escape has closed the sheet the focus may go elsewhere, so it is checked only
            // while the sheet is open.
            if (sheet->isOpen())
                QVERIFY2(focusInSheet(),
                    qPrintable(key + " took the focus to " + QDebug::toString(QApplication::focusWidget())));
        }
        QCOMPARE(sheet->isOpen(), sheetOpen);
        QVERIFY(!m_result->done());
    }

    // A stored photo address skips the photo step: the wizard finishes by itself.
    void storedPhotoFinishesAtOnce()
    {
        // Set before the wizard opens, so the photo step finds it when it is shown.
        Preferences::instance().setString("profile_image_url", "https://cdn.example.com/me.jpg");
        InTakeModelRequest answered;
        answered.gender = "Male";
        answered.dob = "1990-05-01";
        open(IntakeOrigin::connectGate, kPhase1Questions(), answered);
        // Both answers are given: next from the first question goes to the photo step.
        m_wizard->controller()->next();
        QCOMPARE(m_wizard->currentPageKey(), QStringLiteral("profile-picture"));
        QVERIFY(page<IntakeProfilePicturePage>()->isChecking());
        // No button is pressed: passing this delay is what makes the page finish, and the gate
        // ends with true as after a skipped photo.
        m_f->clock.advance(IntakeProfilePicturePage::kExistingPhotoDelayMs);
        QCOMPARE(result(), QVariant(true));
    }
};

// These tests create widgets and windows, so they use the main with a GUI, unlike the question
// tests.
TALVIO_TEST_MAIN(TestIntakeWizard)
#include "tst_intake_wizard.moc"
