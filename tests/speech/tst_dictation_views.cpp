/*
 * Exercises two dictation views, VoiceInputWidget and SpeechToTextWidgetSpeech, with fakes in
 * place of the recorder, the recogniser, the audio session and the transcription service. Each
 * test gets a new SpeechTestFixture from init, adds the plugins it needs to the shared
 * PluginRegistry and only then builds its view. Timers follow the virtual clock, so a duration can
 * be checked to the millisecond right after an advance. Readiness and transcripts arrive through
 * the event loop instead, which is why those checks sit inside waitFor.
 */
#include "app/config/speech_to_text_config.h"
#include "app/platform/plugin_registry.h"
#include "app/services/voice_recording_service.h"
#include "app/widgets/speech_to_text_widget_speech.h"
#include "app/widgets/voice_input_widget.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/speech/speech_test_fixture.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/fake_audio_session.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_speech_recognizer.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_path_provider.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"

#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using WidgetTest::click;
using WidgetTest::find;
using WidgetTest::waitFor;

namespace {

// Has to equal the path the app posts clips to, because the fake server picks its answer by method
// and path. It has the same text as SpeechTestFixture::kPath.
const QString kDictationViewsPath = QStringLiteral("/openai/v1/audio/transcriptions");

// Toasts are observed through the log, so the LogCapture has to exist before the click that raises
// them.
QStringList toasts(const LogCapture& logs)
{
    QStringList messages;
    // The prefix is 15 characters long, trailing space included, and mid(15) strips exactly that.
    // Change the two together.
    for (const QString& line : logs.linesStartingWith("Toast (macOS): "))
        messages << line.mid(15);
    return messages;
}

} // namespace

// Qt Test calls init before and cleanup after each test slot, so no fixture is carried from one
// test to the next. The raw pointers only borrow: the fixture or the plugin registry owns what
// they point to.
class TestDictationViews : public QObject {
    Q_OBJECT

    std::unique_ptr<SpeechTestFixture> m_fixture;
    // This pointer and the next two are set again by init and are valid only until cleanup drops
    // the fixture.
    VirtualClock* m_clock = nullptr;
    FakeHttpServer* m_server = nullptr;
    FakeAudioRecorder* m_recorder = nullptr;
    // Set by registerRecognizer alone, so a test has to call that before it touches this pointer.
    FakeSpeechRecognizer* m_recognizer = nullptr;

    // The raw pointer is taken before the move, because the registry owns the recogniser
    // afterwards. Call this before building a view; passing false leaves a recogniser that is
    // present but unavailable, which sends dictation down the clip route.
    void registerRecognizer(bool available)
    {
        auto recognizer = std::make_unique<FakeSpeechRecognizer>(available);
        m_recognizer = recognizer.get();
        PluginRegistry::instance().registerPlugin(std::move(recognizer));
    }

    // A shown dictation view together with a record of what it reports. The widget is declared
    // last so that it is destroyed first: its callbacks write to the lists above and it holds a
    // pointer to the controller. For the same reason the struct must stay at one address.
    struct Dictation {
        TextEditingController controller;
        QStringList changes;
        QStringList statuses;
        int taps = 0;
        std::unique_ptr<SpeechToTextWidgetSpeech> widget;

        // Leaving disableMicrophone out gives a working microphone. Passing false is what makes it
        // dead, as aDisabledMicrophoneDoesNothing expects, so go by that test rather than by the
        // name.
        explicit Dictation(const QString& text, std::optional<bool> disableMicrophone = std::nullopt)
            : controller(text)
        {
            widget = std::make_unique<SpeechToTextWidgetSpeech>(
                &controller, "Brief info", QColor(Qt::gray), Qt::ImhNone, [this](const QString& t) { changes << t; },
                [this] { ++taps; }, [this](const QString& s) { statuses << s; }, disableMicrophone);
            widget->resize(360, 200);
            // The timer checks rely on this: in Qt a child's isVisible() is false as long as its
            // window is not shown.
            widget->show();
        }
        QToolButton* microphone() const { return find<QToolButton>(widget.get(), "speechMicrophone"); }
        QLabel* timer() const { return find<QLabel>(widget.get(), "speechTimer"); }
        QTextEdit* field() const { return find<QTextEdit>(widget.get(), "speechField"); }
    };

private slots:
    void init()
    {
        m_fixture = std::make_unique<SpeechTestFixture>();
        // A failed check in init makes Qt Test skip the test itself, so nothing runs against a
        // server without a port.
        QVERIFY(m_fixture->isListening());
        m_clock = &m_fixture->clock;
        m_server = &m_fixture->server;
        m_recorder = m_fixture->recorder;
    }
    void cleanup()
    {
        // The recording service is a singleton that outlives the fixture, so a recording left
        // running would reach into the next test. It is checked while the fixture's recorder still
        // exists.
        QVERIFY2(!VoiceRecordingService::instance().isRecording(), "a test left the shared recorder running");
        m_fixture.reset();
    }

    void transcriptionsAreAppended()
    {
        QFETCH(QString, existing);
        QFETCH(QString, addition);
        QFETCH(QString, result);
        QCOMPARE(VoiceInputWidget::appendTranscription(existing, addition), result);
    }
    // The rule under test: an empty field takes the addition alone, any other gets its own text,
    // one space and the addition, with nothing trimmed.
    void transcriptionsAreAppended_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("addition");
        QTest::addColumn<QString>("result");
        QTest::newRow("empty field") << ""
                                     << "Hello there"
                                     << "Hello there";
        QTest::newRow("after one space") << "I like"
                                         << "music a lot."
                                         << "I like music a lot.";
        // The field's own text is left as it is: one space always goes between.
        QTest::newRow("field ends in a space") << "I like "
                                               << "music"
                                               << "I like  music";
        // A line break earns no exception, so the new line starts with a space.
        QTest::newRow("field ends in a line break") << "Dear Sam,\n"
                                                    << "thank you"
                                                    << "Dear Sam,\n thank you";
        // A single space counts as content, so the result holds two: the field's own and the
        // separator.
        QTest::newRow("field holds only a space") << " "
                                                  << "Hello"
                                                  << "  Hello";
    }

    void voiceInputBeforeInitialisationSaysNotReady()
    {
        // Takes away the recorder that the fixture registered. The click then follows without any
        // wait for readiness.
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(AudioRecorderPlugin::kChannel));
        TextEditingController controller;
        QStringList states;
        VoiceInputWidget button(&controller, false, [&](const QString& s) { states << s; });
        QVERIFY(!button.isReady());
        LogCapture logs;
        click(&button);
        QCOMPARE(toasts(logs), QStringList { "Voice input not ready" });
        // A refused click must not report "start", or the screen would believe a recording is
        // under way.
        QVERIFY(states.isEmpty());
    }

    void voiceInputAppendsTheTranscriptionToTypedText()
    {
        m_server->on("POST", kDictationViewsPath, FakeResponse::json({ { "text", "music a lot." } }));
        TextEditingController controller("I like");
        // Declared before the button, whose callback holds a reference to it.
        QStringList states;
        VoiceInputWidget button(&controller, true, [&](const QString& s) { states << s; });
        QVERIFY(waitFor([&] { return button.isReady(); }));

        click(&button);
        // Reported within the click itself, so no wait is needed.
        QCOMPARE(states, QStringList { "start" });
        QVERIFY(button.isRecording());
        // The look takes 220 ms to change, so the glow is at full strength for the sample.
        m_clock->advance(220);
        // The pixel lies at the middle of the width, 4 pixels from the top, outside the circle
        // itself.
        const QColor glow = WidgetTest::render(&button, button.size()).pixelColor(button.width() / 2, 4);
        QVERIFY(glow.alpha() > 0 && glow.red() > glow.blue()); // the red glow around the circle
        // The text already typed goes along as context for the transcription.
        QCOMPARE(
            VoiceRecordingService::instance().customPrompt(), QString("Previous text: I like. Continue transcribing:"));
        // Brings the recording to 220 + 1780 = 2000 ms.
        m_clock->advance(1780);
        click(&button);
        // This button says "stop" where SpeechToTextWidgetSpeech says "end". The word comes at
        // once; the transcript follows only when the server has answered.
        QCOMPARE(states, (QStringList { "start", "stop" }));
        QVERIFY(waitFor([&] { return controller.text() == "I like music a lot."; }));
        QVERIFY(!button.isRecording());
    }

    // The service's slots go to the last view that used it: a clip started here reports back here.
    void aClipReportsToTheButtonThatStartedIt()
    {
        m_server->on("POST", kDictationViewsPath, FakeResponse::json({ { "text", "goes to the first field." } }));
        TextEditingController first("This");
        TextEditingController second("That");
        VoiceInputWidget firstButton(&first, false, [](const QString&) {});
        VoiceInputWidget secondButton(&second, false, [](const QString&) {}); // takes the slots
        QVERIFY(waitFor([&] { return firstButton.isReady() && secondButton.isReady(); }));
        // Starting here has to win the slots back from the second button, which was built later.
        click(&firstButton);
        QVERIFY(firstButton.isRecording());
        m_clock->advance(2000);
        click(&firstButton);
        QVERIFY(waitFor([&] { return first.text() == "This goes to the first field."; }));
        // Had the slots stayed with the second button, the transcript would have landed in this
        // field.
        QCOMPARE(second.text(), QString("That"));
    }

    void voiceInputReportsAFailedStart()
    {
        // Set before the click, so that the start itself fails.
        m_recorder->startError = "The device is busy";
        TextEditingController controller;
        VoiceInputWidget button(&controller, false, [](const QString&) {});
        QVERIFY(waitFor([&] { return button.isReady(); }));
        LogCapture logs;
        click(&button);
        // A failed start raises two toasts, first one with the recorder's reason and an added full
        // stop, then a general one. Waiting for both keeps the comparison from running too early.
        QVERIFY(waitFor([&] { return toasts(logs).size() == 2; }));
        QCOMPARE(toasts(logs),
            (QStringList { "Failed to start recording: The device is busy.", "Failed to start recording" }));
        QVERIFY(!button.isRecording());
    }

    // The recording ends with the view; its late text goes nowhere.
    void removingVoiceInputStopsItsRecording()
    {
        m_server->on("POST", kDictationViewsPath, FakeResponse::json({ { "text", "Said just before leaving." } }));
        TextEditingController controller("Kept as it was");
        // Held by pointer so that the test can destroy it in the middle of a recording.
        auto button = std::make_unique<VoiceInputWidget>(&controller, false, [](const QString&) {});
        QVERIFY(waitFor([&] { return button->isReady(); }));
        click(button.get());
        QVERIFY(VoiceRecordingService::instance().isRecording());
        m_clock->advance(1000);
        button.reset();
        // Stopping happens during the destruction, before reset() returns.
        QVERIFY(m_recorder->calls.contains("stop"));
        QVERIFY(m_server->waitForRequests(1));
        // Without this wait the last check could pass merely because the transcript had not
        // arrived yet.
        QVERIFY(waitFor([] { return !VoiceRecordingService::instance().isTranscribing(); }));
        QCOMPARE(controller.text(), QString("Kept as it was"));
    }

    // The button's colours move from the old look to the new one over 220 ms of the app's clock.
    void voiceInputLookChangesOver220Ms()
    {
        TextEditingController controller;
        VoiceInputWidget button(&controller, false, [](const QString&) {});
        // Renders anew on each call and reads one fixed point, so the samples differ only by the
        // state of the button.
        const auto sample = [&] { return WidgetTest::render(&button, button.size()).pixelColor(36, 18); };
        const QColor idle = sample();
        button.setActive(true);
        // No time has passed since setActive, so the change must start from the old colour and not
        // jump.
        QCOMPARE(sample(), idle);
        m_clock->advance(110);
        // 110 of 220 ms, the middle of the change.
        const QColor halfway = sample();
        m_clock->advance(110);
        const QColor active = sample();
        QVERIFY(idle != active);
        QVERIFY(halfway != idle && halfway != active);
        QVERIFY(halfway.blue() > std::min(idle.blue(), active.blue()));
        // Red has to lie strictly between its two ends, which rules out a change in a single step.
        QVERIFY(
            halfway.red() < std::max(idle.red(), active.red()) && halfway.red() > std::min(idle.red(), active.red()));
        // Well past the end the colour must hold still, neither overshooting nor running on.
        m_clock->advance(500);
        QCOMPARE(sample(), active);
    }

    // With the device recogniser, the words heard go after what the field held, capitalised,
    // without counting as the user's edit; the timer shows minutes and seconds.
    void recognisedWordsAreAppendedCapitalised()
    {
        registerRecognizer(true);
        Dictation dictation("Some notes");
        Dictation other("Another field"); // shares the recogniser but is not listening
        QVERIFY(waitFor([&] { return dictation.widget->isReady() && other.widget->isReady(); }));
        QVERIFY(dictation.widget->usesRecognizer());
        QVERIFY(!dictation.timer()->isVisible());

        click(dictation.microphone());
        QCOMPARE(dictation.statuses, QStringList { "start" });
        QVERIFY(m_recognizer->calls.contains("listen(en)"));
        // The options are compared as a whole, so those not set here must equal their defaults in
        // the view's request too.
        SpeechListenOptions asked;
        asked.localeId = "en";
        asked.partialResults = true;
        asked.listenMode = SpeechListenOptions::ListenMode::confirmation;
        asked.listenForSeconds = 120;
        asked.onDevice = false;
        asked.enableHapticFeedback = false;
        asked.autoPunctuation = false;
        QVERIFY(m_recognizer->listenOptions == asked);
        QVERIFY(dictation.timer()->isVisible());
        // All capitals come out as "Hello": the first letter is raised and the rest lowered.
        m_recognizer->hear("HELLO");
        QCOMPARE(dictation.controller.text(), QString("Some notes Hello"));
        // Each result replaces the previous one and is joined to the text held when listening
        // began; otherwise this would read "Some notes Hello Hello there".
        m_recognizer->hear("HELLO there");
        QCOMPARE(dictation.controller.text(), QString("Some notes Hello there"));
        QCOMPARE(dictation.field()->toPlainText(), QString("Some notes Hello there"));
        // Only typing counts as a change; dictated words reach the controller and the field
        // without the callback.
        QVERIFY(dictation.changes.isEmpty());
        QCOMPARE(other.controller.text(), QString("Another field"));

        m_clock->advance(7000);
        QCOMPARE(dictation.timer()->text(), QString("00:07"));
        // 7 + 68 = 75 seconds, shown as 01:15.
        m_clock->advance(68000);
        QCOMPARE(dictation.timer()->text(), QString("01:15"));

        click(dictation.microphone());
        QCOMPARE(dictation.statuses, (QStringList { "start", "end" }));
        QVERIFY(m_recognizer->calls.contains("stop"));
        QVERIFY(!dictation.widget->isListening());
        QVERIFY(!dictation.timer()->isVisible());
    }

    // When the recogniser stops by itself, the listening look and its timer stop with it.
    void theListeningLookEndsWithTheRecogniser()
    {
        registerRecognizer(true);
        Dictation dictation("");
        QVERIFY(waitFor([&] { return dictation.widget->isReady(); }));
        click(dictation.microphone());
        m_recognizer->hear("this is all");
        m_clock->advance(4000);
        // The recogniser ends here without a second click, yet the view must report "end" just as
        // if there had been one.
        m_recognizer->finish();
        QVERIFY(!dictation.widget->isListening());
        QCOMPARE(dictation.statuses, (QStringList { "start", "end" }));
        QVERIFY(!dictation.timer()->isVisible());
        // A timer still running would count to 5 here; the counter has to be back at 0 and stay
        // there.
        m_clock->advance(5000);
        QCOMPARE(dictation.widget->elapsedSeconds(), 0);
        QCOMPARE(dictation.controller.text(), QString("This is all"));
    }

    // The desktop has no device recogniser: a recorded clip is transcribed in its place.
    void withoutARecogniserDictationUsesClips()
    {
        registerRecognizer(false);
        // The answer contains "I" and "Anna", so the final comparison fails if a transcript is
        // recased the way recognised words are.
        m_server->on("POST", kDictationViewsPath, FakeResponse::json({ { "text", "music, and I sing with Anna." } }));
        Dictation dictation("I like");
        QVERIFY(waitFor([&] { return dictation.widget->isReady(); }));
        QVERIFY(!dictation.widget->usesRecognizer());

        click(dictation.microphone());
        QCOMPARE(dictation.statuses, QStringList { "start" });
        // Shows that the recorder has taken over, even though a recogniser plugin is registered.
        QVERIFY(m_recorder->calls.contains("start"));
        m_clock->advance(3000);
        QCOMPARE(dictation.timer()->text(), QString("00:03"));
        click(dictation.microphone());
        QCOMPARE(dictation.statuses, (QStringList { "start", "end" }));
        QVERIFY(!dictation.timer()->isVisible());
        // The transcript goes in as written: its names and capitals are already right.
        QVERIFY(waitFor([&] { return dictation.controller.text() == "I like music, and I sing with Anna."; }));
        QVERIFY(dictation.changes.isEmpty());
    }

    // A clip stops where the recogniser would have: after 120 s.
    void clipDictationStopsAtTheRecognisersLimit()
    {
        registerRecognizer(false);
        m_server->on("POST", kDictationViewsPath, FakeResponse::json({ { "text", "a very long story." } }));
        m_recorder->clipBytes = QByteArray(120 * 9500, 'x');
        Dictation dictation("");
        QVERIFY(waitFor([&] { return dictation.widget->isReady(); }));
        click(dictation.microphone());
        // One second short of the limit, to show that the clip is not cut early.
        m_clock->advance(119000);
        QVERIFY(dictation.widget->isListening());
        QCOMPARE(dictation.timer()->text(), QString("01:59"));
        // Reaches 120 seconds exactly. The clip stops without a click and is still transcribed.
        m_clock->advance(1000);
        QVERIFY(!dictation.widget->isListening());
        QCOMPARE(dictation.statuses, (QStringList { "start", "end" }));
        QVERIFY(waitFor([&] { return dictation.controller.text() == "a very long story."; }));
    }

    // While the view stands the shared audio session records (set up after a 200 ms settle); when
    // the view goes it is handed back to playback (after 50 ms).
    void theAudioSessionRecordsWhileTheViewStands()
    {
        // Registered before the view is built, because the view's first call to the session comes
        // during construction.
        auto fakeSession = std::make_unique<FakeAudioSession>();
        FakeAudioSession* session = fakeSession.get();
        PluginRegistry::instance().registerPlugin(std::move(fakeSession));
        registerRecognizer(true);
        auto dictation = std::make_unique<Dictation>("");
        QCOMPARE(session->calls, QStringList { "setActive(true)" });
        // 199 ms and then 1 more pin the settle time to exactly 200 ms: one step earlier nothing
        // new may have been called.
        m_clock->advance(199);
        QCOMPARE(session->calls.size(), 1);
        m_clock->advance(1);
        // The clock only triggers the work; the calls that follow may need the event loop to
        // finish.
        QVERIFY(waitFor([&] { return session->calls.size() == 3; }));
        QCOMPARE(session->calls, (QStringList { "setActive(true)", "configure", "setActive(true)" }));
        const QVariantMap recording { { "category", "playAndRecord" }, { "contentType", "speech" },
            { "usage", "voiceCommunication" }, { "focusGain", "gainTransientExclusive" } };
        QCOMPARE(session->configurations.first(), recording);

        dictation.reset();
        // Destroying the view makes one call at once, the fourth. The two that hand the session
        // back come after the delay.
        QCOMPARE(session->calls.size(), 4);
        m_clock->advance(50);
        QVERIFY(waitFor([&] { return session->calls.size() == 6; }));
        // mid(3) skips the three calls of the setup, leaving those made since the view went.
        QCOMPARE(session->calls.mid(3), (QStringList { "setActive(true)", "configure", "setActive(true)" }));
        const QVariantMap playback { { "category", "playback" }, { "categoryOptions", QStringList { "duckOthers" } },
            { "mode", "defaultMode" }, { "focusGain", "gain" } };
        QCOMPARE(session->configurations.last(), playback);
    }

    void aDisabledMicrophoneDoesNothing()
    {
        registerRecognizer(true);
        Dictation dictation("", false);
        // Waiting for readiness matters: otherwise the click could do nothing simply because the
        // view was not ready.
        QVERIFY(waitFor([&] { return dictation.widget->isReady(); }));
        click(dictation.microphone());
        QVERIFY(!dictation.widget->isListening());
        QVERIFY(dictation.statuses.isEmpty());
        QVERIFY(!m_recognizer->calls.contains("listen(en)"));
    }

    // Typing is the user's edit: reported and written to the controller; Return ends the editing.
    void typingIsReportedAndReturnEndsEditing()
    {
        registerRecognizer(true);
        Dictation dictation("");
        QTextEdit* field = dictation.field();
        // QTextEdit receives its mouse events through the viewport, so a click on the field itself
        // would miss.
        click(field->viewport());
        QCOMPARE(dictation.taps, 1);
        WidgetTest::type(field, "abc");
        // Each key reports the whole text so far, not the single letter.
        QCOMPARE(dictation.changes, (QStringList { "a", "ab", "abc" }));
        QCOMPARE(dictation.controller.text(), QString("abc"));
        QTest::keyClick(field, Qt::Key_Return);
        // Return must leave no line break behind, although a QTextEdit would normally insert one.
        QCOMPARE(field->toPlainText(), QString("abc"));
        QVERIFY(!field->hasFocus());
        // The other direction: text set on the controller shows up in the field but is not
        // reported as an edit, so the count stays at the three typed letters.
        dictation.controller.setText("Cleared by the screen");
        QCOMPARE(field->toPlainText(), QString("Cleared by the screen"));
        QCOMPARE(dictation.changes.size(), 3);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestDictationViews)
#include "tst_dictation_views.moc"
