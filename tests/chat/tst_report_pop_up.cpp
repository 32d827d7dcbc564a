/*
 * Pushes the report form onto a navigator and reads its Submit button and dictation field, then
 * calls ReportPopUp::sendReport without a form and reads the toast that follows. The form tests
 * look their widgets up as children of the form and wait for the event loop, since showing a popup
 * takes effect over time. The sending test follows one report from a fake server's reply to two
 * outlets: the callback that receives the outcome word, and the snack bar of the messenger around
 * the navigator.
 */
#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/chat/report_pop_up.h"
#include "app/l10n/app_localizations.h"
#include "app/widgets/speech_to_text_widget_speech.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <memory>

// The reply report's own texts: Submit in the app's language, and the result's message shown
// whatever it is, an empty one included.
class TestReportPopUp : public QObject {
    Q_OBJECT

private slots:
    void submitSpeaksTheAppsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::newRow("English") << "en"
                                 << "Submit";
        QTest::newRow("Italian") << "it"
                                 << "Invia";
    }
    void submitSpeaksTheAppsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, label);
        ApiTestFixture f;
        QWidget app;
        // The form itself is given no language. It has to find this one through its parents, so
        // the scope is set before the popup is pushed.
        AppLocalizations::setScope(&app, &lookupAppLocalizations(language));
        // Declared after app and so destroyed before it, while the widget its navigator was
        // parented to is still alive.
        RootNavigator root;
        root.navigator.setParent(&app);
        app.show();
        auto* form = new ReportPopUp(QStringLiteral("reply-1"), {}, {});
        root.navigator.pushPopup(form, PopupRouteOptions {}, { QStringLiteral("report_response"), {} });
        auto* submit = form->findChild<QAbstractButton*>(QStringLiteral("reportSubmit"));
        QVERIFY(submit);
        QVERIFY(WidgetTest::waitFor([&] { return submit->text() == label; }));
    }

    // The feedback field is the dictation field at its own height, 200 points.
    void theFeedbackFieldIsTheDictationField()
    {
        ApiTestFixture f;
        RootNavigator root;
        root.navigator.resize(420, 900);
        root.navigator.show();
        auto* form = new ReportPopUp(QStringLiteral("reply-1"), {}, {});
        root.navigator.pushPopup(form, PopupRouteOptions {}, { QStringLiteral("report_response"), {} });
        auto* field = form->findChild<SpeechToTextWidgetSpeech*>();
        QVERIFY(field);
        QTRY_VERIFY(field->isVisible());
        QCOMPARE(field->height(), SpeechToTextWidgetSpeech::kHeight);
        // Pins the number as well: the comparison with kHeight alone would still pass if the
        // constant changed.
        QCOMPARE(SpeechToTextWidgetSpeech::kHeight, 200);
    }

    // The result's message is the toast, also when it is empty: an empty toast shows.
    void theResultsMessageIsAlwaysToasted_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("toast");
        QTest::newRow("with a message") << 200 << QByteArray(R"({"message":"Thanks for telling us"})") << "Success"
                                        << "Thanks for telling us";
        // No toast and an empty toast are different results here: the test first waits for a snack
        // bar to exist, then compares its label with "".
        QTest::newRow("with an empty message") << 200 << QByteArray(R"({"message":""})") << "Success"
                                               << "";
        // A refusal carries its text under "error" instead of "message", and that text must reach
        // the toast too.
        QTest::newRow("refused") << 403 << QByteArray(R"({"error":"Feedback is closed"})") << "Error"
                                 << "Feedback is closed";
    }
    void theResultsMessageIsAlwaysToasted()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, result);
        QFETCH(QString, toast);
        ApiTestFixture f;
        f.auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        f.server.on("POST", "/sendUserFeedback", FakeResponse::rawJson(reply, status));
        ScaffoldMessenger messenger;
        RootNavigator root;
        messenger.setChild(&root.navigator);
        messenger.resize(420, 800);
        messenger.show();
        // A list shows how often the callback ran: a second call would add an entry and fail the
        // comparison.
        QStringList results;
        const ReportPopUpState::Report report { QStringLiteral("Other"), QStringLiteral("Other") };
        TaskTest::waitForTask(ReportPopUp::sendReport(
            QStringLiteral("reply-2"), report, [&](const QString& outcome) { results << outcome; }));
        QCOMPARE(results, QStringList { result });
        QVERIFY(WidgetTest::waitFor([&] { return messenger.currentSnackBar() != nullptr; }));
        auto* label = messenger.currentSnackBar()->findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), toast);
    }
};

TALVIO_TEST_MAIN(TestReportPopUp)
#include "tst_report_pop_up.moc"
