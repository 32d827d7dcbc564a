/*
 * Exercises the feedback form from the first view to the backend's answer, through real clicks and
 * key presses. OpenSupport pushes the form and offers the steps a user takes: choosing a category,
 * typing and reading the snack bars. The tests then compare the form's state, the requests the
 * fixture's server received and the events tracked on the way. Taking events also removes them, so
 * tests empty the log before the step they measure. Sending needs a signed-in user, set up before
 * the form is built; the tests that only open, type or choose do without.
 */
#include "app/core/design/components/c_button.h"
#include "app/core/design/components/c_snack_bar_view.h"
#include "app/core/session/user_session.h"
#include "app/features/settings/support_and_feedback_screen.h"
#include "app/widgets/drop_down_support.h"
#include "app/widgets/speech_to_text_widget_speech.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"

#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

using Json = nlohmann::ordered_json;
// Used both to register the server's answer and to look up the requests received, so the two
// cannot drift apart.
const QString kFeedbackPath = QStringLiteral("/sendUserFeedback");
// Taken from the screen's own constant, so a reworded placeholder does not break the checks on
// selectedCategory(). The dropdown test still spells out the tracked text.
const QString kPlaceholder = QString::fromLatin1(SupportAndFeedbackScreen::kPlaceholder);

// The form pushed over the root's home, on screen, for a signed-in user.
struct OpenSupport {
    RootNavigator root;
    SupportAndFeedbackScreen* screen = new SupportAndFeedbackScreen;

    OpenSupport()
    {
        root.navigator.show();
        root.navigator.push(screen);
    }
    // The message field is a wrapper; key presses have to go to the text edit inside it.
    QTextEdit* edit() const { return screen->messageField()->findChild<QTextEdit*>(); }
    void typeText(const QString& text) const
    {
        // Focus comes first, so the edit is ready for the keys. Text is added to what is already
        // there, which the progress test relies on.
        edit()->setFocus();
        WidgetTest::type(edit(), text);
    }
    void choose(const QString& category) const
    {
        // Expects the list to be closed: the field toggles it, so a click on an open list would
        // close it. The item is matched by its exact text, and a name that matches nothing leaves
        // the list open with no choice made.
        WidgetTest::click(screen->dropdownField());
        for (QPushButton* item : screen->dropdownList()->findChildren<QPushButton*>()) {
            if (item->text() == category)
                WidgetTest::click(item);
        }
    }
    QStringList snackBars() const
    {
        QStringList texts;
        // Looks under the whole navigator, since a bar need not be a child of the form.
        for (CSnackBarView* bar : root.navigator.findChildren<CSnackBarView*>())
            texts << bar->message();
        return texts;
    }
};

void signInForSupport()
{
    // The same id is expected as user_id in the request body. The token is waited for, so it is in
    // place before the form can send.
    UserSession::instance().saveUserId(QStringLiteral("user-support-1"));
    TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(3600)));
}

// Gives the properties of the one event with this name. With none or several it gives a map
// holding just the count, such as count 2, so a comparison fails and prints how many there were.
QVariantMap props(const QList<TrackedEvents::Event>& events, const QString& name)
{
    const auto named = TrackedEvents::named(events, name);
    return named.size() == 1 ? named.first().properties : QVariantMap { { "count", named.size() } };
}

} // namespace

class TestSupportAndFeedback : public QObject {
    Q_OBJECT

private slots:
    // The form opens on the placeholder, closed, and reports itself as a screen.
    void opensEmptyAndReportsTheScreen()
    {
        ApiTestFixture f;
        OpenSupport open;
        QCOMPARE(open.screen->selectedCategory(), kPlaceholder);
        QVERIFY(!open.screen->isDropdownOpen());
        QVERIFY(!open.screen->dropdownList()->isVisible());
        QCOMPARE(open.screen->dropdownList()->items(),
            QStringList({ "Feedback", "Account Issue", "Support Request", "Bug Report", "Other" }));
        const auto views = f.events.take(QStringLiteral("screen_view"));
        QVERIFY(!views.isEmpty());
        // Only the last view counts, so one reported earlier, before the form was pushed, does no
        // harm.
        QCOMPARE(views.last().properties.value("screen_name"), QVariant("support_and_feedback"));
        QCOMPARE(views.last().properties.value("screen_type"), QVariant("support_feedback_form"));
        QCOMPARE(views.last().properties.value("available_categories"), QVariant(5));
    }

    // Sending is refused, with nothing sent, until a category is chosen and the text holds more
    // than blanks; the category is checked first.
    void sendingNeedsACategoryAndText_data()
    {
        // An empty category or text means that the step is left out, not that an empty value is
        // entered.
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing") << QString() << QString() << "Please select feature"
                                 << "no_category_selected";
        // Has valid text, so the category alone is at fault. The first row lacks both and must
        // give the category's message, which fixes the order of the two checks.
        QTest::newRow("text but no category") << QString() << "The app froze"
                                              << "Please select feature"
                                              << "no_category_selected";
        QTest::newRow("category, blanks") << "Bug Report"
                                          << "    "
                                          << "Please add brief info"
                                          << "empty_text_content";
    }
    void sendingNeedsACategoryAndText()
    {
        QFETCH(QString, category);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        ApiTestFixture f;
        signInForSupport();
        // The route would answer with success, so a request let through by mistake would be
        // accepted and recorded, not lost to an unknown path.
        f.server.on("POST", kFeedbackPath, FakeResponse::json({ { "message", "Thanks" } }));
        OpenSupport open;
        if (!category.isEmpty())
            open.choose(category);
        if (!text.isEmpty())
            open.typeText(text);
        // Drops what choosing and typing tracked; the exact list of names below holds only what
        // the click on Send caused.
        f.events.take();
        WidgetTest::click(open.screen->sendButton());
        QVERIFY(WidgetTest::waitFor([&] { return !open.snackBars().isEmpty(); }));
        QCOMPARE(open.snackBars(), QStringList { message });
        const auto events = f.events.take();
        // The attempt is tracked before the input is checked, so a refused send still yields both
        // events, in this order and with no others.
        QCOMPARE(TrackedEvents::names(events), QStringList({ "support_send_attempt", "support_validation_failed" }));
        QCOMPARE(props(events, "support_validation_failed").value("validation_error"), QVariant(reason));
        // That nothing was sent can only be judged once any request under way has had time to
        // arrive.
        QVERIFY(ServerTime::settle());
        QVERIFY(f.server.requestsTo(kFeedbackPath).isEmpty());
        QVERIFY(!open.screen->isSubmitting());
    }

    // A success sends the trimmed text under the category, says the backend's message and
    // empties the form; a refusal says why and keeps the form for another try.
    void sendingReportsAndResets_data()
    {
        QTest::addColumn<int>("status");
        // This text is put into the backend's answer and must come back unchanged in the snack
        // bar.
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << 200 << "Thanks, we got your message";
        QTest::newRow("refused") << 400 << "Feedback is too short";
    }
    void sendingReportsAndResets()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        const bool accepted = status == 200;
        ApiTestFixture f;
        signInForSupport();
        // The text travels under "message" on success and under "error" on a refusal, so both ways
        // of reading the answer are covered.
        f.server.on("POST", kFeedbackPath,
            accepted ? FakeResponse::json({ { "message", message.toStdString() } })
                     : FakeResponse::json({ { "error", message.toStdString() } }, status));
        OpenSupport open;
        open.choose(QStringLiteral("Bug Report"));
        // Two blanks on each side make 34 characters, 30 once trimmed. The request and the tracked
        // length use the trimmed text, while a refusal must leave all 34 in the form.
        open.typeText(QStringLiteral("  The app froze on the chat page  "));
        f.events.take();
        WidgetTest::click(open.screen->sendButton());
        // Checked without waiting: the form has to mark itself busy within the click, before any
        // answer can come.
        QVERIFY(open.screen->isSubmitting());
        QVERIFY(open.screen->sendButton()->isLoading());
        QVERIFY(WidgetTest::waitFor([&] { return !open.screen->isSubmitting(); }));

        const auto sent = f.server.requestsTo(kFeedbackPath, "POST");
        QCOMPARE(sent.size(), 1);
        // The whole body is compared, so messageId has to be present as null; leaving the key out
        // would fail.
        const Json expected = { { "user_id", "user-support-1" }, { "category", "Bug Report" },
            { "feedback", "The app froze on the chat page" }, { "messageId", nullptr } };
        QVERIFY2(sent.first().json() == expected, sent.first().body.constData());
        QVERIFY(sent.first().header("Authorization").startsWith("Bearer "));
        // Not waited for, so the bar has to be up by the time the form stops submitting.
        QCOMPARE(open.snackBars(), QStringList { message });
        const auto events = f.events.take();
        QCOMPARE(props(events, "support_send_attempt"),
            (QVariantMap { { "selected_category", "Bug Report" }, { "text_length", 30 } }));
        if (accepted) {
            QCOMPARE(props(events, "support_submission_success").value("selected_category"), QVariant("Bug Report"));
            // Only the presence is checked, because the measured time differs from run to run.
            QVERIFY(props(events, "support_submission_success").contains("api_response_time"));
            QCOMPARE(open.screen->selectedCategory(), kPlaceholder);
            QVERIFY(open.screen->feedbackController()->text().isEmpty());
        } else {
            QCOMPARE(props(events, "support_submission_failed").value("error_message"), QVariant(message));
            QCOMPARE(open.screen->selectedCategory(), QString("Bug Report"));
            // The text as typed, blanks included, and not the trimmed copy that was sent.
            QCOMPARE(open.screen->feedbackController()->text(), QString("  The app froze on the chat page  "));
        }
        QVERIFY(!open.screen->sendButton()->isLoading());
    }

    // Typing reports its progress at 25, 50, ... characters (never at 10 or fewer), again when
    // the text comes back to such a length.
    void typingReportsItsProgress()
    {
        ApiTestFixture f;
        OpenSupport open;
        // Each call returns the lengths reported since the previous call, because taking the
        // events removes them.
        const auto progress = [&] {
            QList<int> lengths;
            for (const auto& event : f.events.take(QStringLiteral("support_text_input_progress")))
                lengths << event.properties.value("text_length").toInt();
            return lengths;
        };
        open.typeText(QStringLiteral("0123456789"));
        QCOMPARE(progress(), QList<int>());
        // The text grows from 10 to 26 characters one key at a time, so it passes through 25 and
        // is reported there once.
        open.typeText(QString(16, QLatin1Char('x')));
        QCOMPARE(progress(), QList<int> { 25 });
        // Back from 26 to 25, which is reported again even though that length was reported before.
        QTest::keyClick(open.edit(), Qt::Key_Backspace);
        QCOMPARE(progress(), QList<int> { 25 });
        // The first of these keys makes 26, so 25 is not repeated; the last makes 50.
        open.typeText(QString(25, QLatin1Char('y')));
        QCOMPARE(progress(), QList<int> { 50 });
    }

    // The list opens and closes from its field only; choosing closes it, and choosing the same
    // category again is tracked again.
    void dropdownOpensChoosesAndCloses()
    {
        ApiTestFixture f;
        OpenSupport open;
        f.events.take();
        WidgetTest::click(open.screen->dropdownField());
        QVERIFY(open.screen->isDropdownOpen());
        QVERIFY(open.screen->dropdownList()->isVisible());
        QCOMPARE(open.screen->dropdownList()->y(), open.screen->dropdownField()->y() + 52);
        // The second click on the field closes the list with nothing chosen.
        WidgetTest::click(open.screen->dropdownField());
        QVERIFY(!open.screen->isDropdownOpen());
        open.choose(QStringLiteral("Feedback"));
        // The second choice goes from Feedback to Feedback and must still close the list and be
        // tracked.
        open.choose(QStringLiteral("Feedback"));
        QVERIFY(!open.screen->dropdownList()->isVisible());
        QCOMPARE(open.screen->selectedCategory(), QString("Feedback"));
        const auto events = f.events.take();
        const auto toggles = TrackedEvents::named(events, QStringLiteral("support_category_dropdown_toggle"));
        QStringList actions;
        for (const auto& toggle : toggles)
            actions << toggle.properties.value("action").toString() + QLatin1Char('/')
                    + toggle.properties.value("current_selection").toString();
        // Two clicks on the field give open and close, then each choose() gives one open. Closing
        // by a choice is not tracked as a toggle, so there are four entries and not six. The
        // selection is the one held at the click: the placeholder three times, then Feedback.
        QCOMPARE(actions,
            QStringList({ "open/Feature Request", "close/Feature Request", "open/Feature Request", "open/Feedback" }));
        const auto chosen = TrackedEvents::named(events, QStringLiteral("support_category_selected"));
        QCOMPARE(chosen.size(), 2);
        // The first choice has already replaced the placeholder, so here the previous and the
        // selected category are the same.
        QCOMPARE(chosen.at(1).properties.value("previous_category"), QVariant("Feedback"));
        QCOMPARE(chosen.at(1).properties.value("selected_category"), QVariant("Feedback"));
    }
};

#include "tests/support/test_registration.h"
// The moc output has to follow the class definition, so it is included at the very end.
TALVIO_TEST_MAIN(TestSupportAndFeedback)
#include "tst_support_and_feedback.moc"
