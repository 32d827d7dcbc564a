#include "app/features/intake/intake_icons.h"
#include "app/features/intake/intake_question_page.h"
#include "app/services/voice_recording_service.h"
#include "app/widgets/voice_input_widget.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/speech/speech_test_fixture.h"
#include "tests/support/widget_test_helpers.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <cmath>

namespace {

const IntakeQuestion kStoryQuestion { QStringLiteral("story"), QStringLiteral("What brings you here?"),
    QStringLiteral("Tell us in your own words."), IntakeIcon::person, 2 };

// A free-text page for question 3 of 7, against a fake recorder and transcription service; it
// counts the wizard's next, back and skip.
struct QuestionPage {
    SpeechTestFixture speech;
    TextEditingController answer;
    int nexts = 0;
    int backs = 0;
    int skips = 0;
    std::unique_ptr<IntakeQuestionPage> page;

    explicit QuestionPage(const QString& text = {}, QTime at = QTime(12, 0))
        : answer(text)
    {
        speech.clock.setNow(QDateTime(QDate(2026, 1, 15), at));
        page = std::make_unique<IntakeQuestionPage>(kStoryQuestion, &answer,
            IntakePageActions { .index = 2,
                .total = 7,
                .next = [this] { ++nexts; },
                .back = [this] { ++backs; },
                .skip = [this] { ++skips; } });
        page->resize(420, 800);
        page->show();
    }

    // Records a clip with the page's microphone; the service transcribes it as said (no text: the
    // transcription fails).
    void dictate(const QString& said)
    {
        if (said.isEmpty())
            speech.server.on("POST", SpeechTestFixture::kPath, FakeResponse::json({ { "error", "no speech" } }, 500));
        else
            speech.server.on("POST", SpeechTestFixture::kPath, FakeResponse::json({ { "text", said.toStdString() } }));
        VoiceInputWidget* mic = page->voiceButton();
        QVERIFY(WidgetTest::waitFor([mic] { return mic->isReady(); }));
        WidgetTest::click(mic);
        QVERIFY(page->isRecording());
        speech.clock.advance(2000);
        WidgetTest::click(mic);
        QVERIFY(!page->isRecording());
        QVERIFY(WidgetTest::waitFor([] { return !VoiceRecordingService::instance().isTranscribing(); }));
    }
};

} // namespace

// The intake page for a question answered in the user's own words: typed, or dictated with the
// microphone, after which it moves the wizard on by itself.
class TestIntakeQuestionPage : public QObject {
    Q_OBJECT

private slots:
    void counter_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("third of seven") << 2 << 7 << "Question 3 of 7 · 4 left";
        QTest::newRow("last") << 6 << 7 << "Question 7 of 7 · 0 left";
    }
    void counter()
    {
        QFETCH(int, index);
        QFETCH(int, total);
        QFETCH(QString, text);
        QCOMPARE(IntakeQuestionPage::counterText(index, total), text);
    }

    // A dictation that brings text moves the wizard on 500 ms after the text arrives: into an empty
    // field, or appended after a blank to what was typed.
    void aDictationMovesOn_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::newRow("empty field") << ""
                                     << "I want to feel less alone.";
        QTest::newRow("after typed text") << "Honestly,"
                                          << "Honestly, I want to feel less alone.";
    }
    void aDictationMovesOn()
    {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QuestionPage page(typed);
        page.dictate(QStringLiteral("I want to feel less alone."));
        QCOMPARE(page.answer.text(), answer);
        QCOMPARE(page.page->answerField()->toPlainText(), answer);
        page.speech.clock.advance(IntakeQuestionPage::kAutoAdvanceMs - 1);
        QCOMPARE(page.nexts, 0);
        page.speech.clock.advance(1);
        QCOMPARE(page.nexts, 1);
        // Once per dictation.
        page.answer.setText(answer + QStringLiteral(" More."));
        page.speech.clock.advance(IntakeQuestionPage::kAutoAdvanceMs);
        QCOMPARE(page.nexts, 1);
    }

    // A dictation that brings nothing leaves the field and the wizard alone; the next change that
    // takes the answer away from its text before the dictation, typed, moves on.
    void aSilentDictationWaitsForTheNextChange()
    {
        QuestionPage page(QStringLiteral("Work"));
        page.dictate(QString());
        QCOMPARE(page.answer.text(), QStringLiteral("Work"));
        page.speech.clock.advance(IntakeQuestionPage::kAutoAdvanceMs * 2);
        QCOMPARE(page.nexts, 0);
        page.page->answerField()->moveCursor(QTextCursor::End);
        QTest::keyClicks(page.page->answerField(), QStringLiteral(" stress"));
        QCOMPARE(page.answer.text(), QStringLiteral("Work stress"));
        page.speech.clock.advance(IntakeQuestionPage::kAutoAdvanceMs);
        QCOMPARE(page.nexts, 1);
    }

    // Typing without the microphone never moves on by itself; "Next" with its forward arrow and
    // the keyboard's done do, with an answer and no recording.
    void typingMovesOnOnlyByHand()
    {
        QuestionPage page;
        QVERIFY(!page.page->isNextShown());
        QTest::keyClicks(page.page->answerField(), QStringLiteral("   "));
        QVERIFY(!page.page->isNextShown());
        page.page->submit();
        QCOMPARE(page.nexts, 0);
        QTest::keyClicks(page.page->answerField(), QStringLiteral("My family"));
        page.speech.clock.advance(IntakeQuestionPage::kAutoAdvanceMs * 2);
        QCOMPARE(page.nexts, 0);
        QVERIFY(page.page->isNextShown());
        QVERIFY(page.page->nextButton()->isVisible());
        // The button reads "Next" beside a forward arrow.
        QCOMPARE(page.page->nextButton()->text(), QStringLiteral("Next"));
        QCOMPARE(page.page->nextButton()->buttonStyle().icon, IntakeIcons::path(IntakeGlyph::arrowForward));

        // Shift+Enter breaks the line; Enter is the keyboard's done.
        QTest::keyClick(page.page->answerField(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(page.nexts, 0);
        QTest::keyClick(page.page->answerField(), Qt::Key_Return);
        QCOMPARE(page.nexts, 1);
        WidgetTest::click(page.page->nextButton());
        QCOMPARE(page.nexts, 2);
    }

    // While a recording runs there is no Next, and done does nothing.
    void noNextWhileRecording()
    {
        QuestionPage page(QStringLiteral("Sleep"));
        QVERIFY(page.page->isNextShown());
        page.page->onRecordingStateChanged(QStringLiteral("start"));
        QVERIFY(!page.page->isNextShown());
        QVERIFY(page.page->nextButton()->isHidden());
        page.page->submit();
        QTest::keyClick(page.page->answerField(), Qt::Key_Return);
        QCOMPARE(page.nexts, 0);
        page.page->onRecordingStateChanged(QStringLiteral("stop"));
        QVERIFY(page.page->isNextShown());
    }

    // Back and "Save & Skip" are the wizard's.
    // The glowing dot at the progress bar's end fades in over 200 ms as the question comes, and
    // out over 200 ms once the question is no longer new (350 ms on).
    void theProgressDotFadesInAndOut_data()
    {
        QTest::addColumn<qint64>("afterMs");
        QTest::addColumn<double>("opacity");
        QTest::newRow("as the question comes") << qint64(0) << 0.0;
        QTest::newRow("fading in") << qint64(100) << 0.5;
        QTest::newRow("shown") << qint64(200) << 1.0;
        QTest::newRow("still new") << qint64(340) << 1.0;
        QTest::newRow("fading out") << qint64(450) << 0.5;
        QTest::newRow("gone") << qint64(550) << 0.0;
    }
    void theProgressDotFadesInAndOut()
    {
        QFETCH(qint64, afterMs);
        QFETCH(double, opacity);
        QuestionPage page;
        page.speech.clock.advance(afterMs);
        QVERIFY2(std::abs(page.page->progressDotOpacity() - opacity) < 0.01,
            qPrintable(QString::number(page.page->progressDotOpacity())));
    }

    // The answer field grows with its text as it comes, however long: every line shows, and none
    // is scrolled out of it.
    void theAnswerFieldGrowsWithItsText_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("one line") << 1;
        QTest::newRow("eight lines") << 8;
        QTest::newRow("forty lines") << 40;
    }
    void theAnswerFieldGrowsWithItsText()
    {
        QFETCH(int, lines);
        QuestionPage page;
        WidgetTest::settleLayouts();
        QPlainTextEdit* field = page.page->answerField();
        const int empty = field->height();
        page.answer.setText(QStringList(lines, QStringLiteral("Another line of my answer.")).join(QLatin1Char('\n')));
        WidgetTest::settleLayouts();
        QCOMPARE(field->verticalScrollBar()->maximum(), 0);
        QVERIFY2(field->viewport()->height() >= lines * QFontMetrics(field->font()).lineSpacing(),
            qPrintable(QString::number(field->viewport()->height())));
        QVERIFY(field->height() >= empty);
    }

    // The page is pale blue to white by day and by night, its texts dark on it.
    void theFreeTextPageIsLightAtEveryHour_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::newRow("noon") << QTime(12, 0);
        QTest::newRow("nine in the evening") << QTime(21, 0);
    }
    void theFreeTextPageIsLightAtEveryHour()
    {
        QFETCH(QTime, time);
        QuestionPage page({}, time);
        WidgetTest::settleLayouts();
        const QImage shot = page.page->grab().toImage();
        QCOMPARE(shot.pixelColor(2, 2), QColor::fromRgba(0xFFE6F7FF));
        QCOMPARE(shot.pixelColor(2, shot.height() - 1).lightness(), 255);
        for (const QString& text : { kStoryQuestion.title, kStoryQuestion.prompt }) {
            const QWidget* shown = WidgetTest::findByText(page.page.get(), text);
            QVERIFY2(shown, qPrintable(text));
            const QRect area(shown->mapTo(page.page.get(), QPoint(0, 0)), shown->size());
            const QColor ink = WidgetTest::inkIn(shot, area, shot.pixelColor(area.topLeft()));
            QVERIFY2(ink.lightness() < 140, qPrintable(text + " drawn in " + ink.name()));
        }
    }

    void backAndSkip()
    {
        QuestionPage page;
        WidgetTest::click(WidgetTest::find<QWidget>(page.page.get(), "intakeBack"));
        WidgetTest::click(WidgetTest::find<QWidget>(page.page.get(), "intakeSkip"));
        QCOMPARE(page.backs, 1);
        QCOMPARE(page.skips, 1);
        QCOMPARE(page.nexts, 0);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestIntakeQuestionPage)
#include "tst_intake_question_page.moc"
