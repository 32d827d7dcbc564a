/*
 * Runs voice notes through the real chat screen, with a fake recorder, player, clock and backend
 * around it. The action button starts a recording in DmAudioService, the recording bar sends or
 * discards it, and sending asks for an upload address, uploads the file and posts a message whose
 * content describes the note. Playback goes the other way: a note is downloaded once into the
 * user's private cache and played by a single player that the bubbles follow. DmAudioService is
 * one shared instance, so a recording must have ended before the next test starts.
 */
#include "app/config/feature_flags.h"
#include "app/core/session/user_session.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/dm_media_composer.h"
#include "app/features/social/dm_media_rows.h"
#include "app/features/social/dm_message_list_view.h"
#include "app/features/social/dm_message_model.h"
#include "app/features/social/dm_recording_bar.h"
#include "app/features/social/media/dm_audio_message_bubble.h"
#include "app/features/social/media/dm_audio_service.h"
#include "app/features/social/media/dm_media_style.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/dm_service.h"
#include "app/services/voice_recording_service.h"
#include "tests/social/media_conversation.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/temporary_path_provider.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/dm_area.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Bytes the test player takes for audio.
const QByteArray kNoteBytes = QByteArray("ID3") + QByteArray(4000, 'n');

// Maya's conversation with a recorder and a player.
class VoiceNotes : public MediaConversation {
public:
    // The base class has already set up the backend and the screen's surroundings when this body
    // runs; the plugins are put in place before a test opens a conversation.
    VoiceNotes()
    {
        auto recorderPlugin = std::make_unique<FakeAudioRecorder>();
        // The pointer is taken before the plugin is moved into the registry, as the unique_ptr is
        // empty afterwards.
        recorder = recorderPlugin.get();
        recorder->clipBytes = kNoteBytes;
        PluginRegistry::instance().registerPlugin(std::move(recorderPlugin));
        players = &FakeAudioPlayerPlugin::install();
        // Answers for whatever note name a test makes up, with the same bytes each time, so notes
        // differ only in their address.
        backend.server().on("GET", "/notes/{name}", FakeResponse::text(kNoteBytes, 200, "audio/mp4"));
    }
    // The audio service outlives this object, and a test may end while still recording. The
    // cancellation is waited for here because the base class, with the backend and paths, is torn
    // down right after this body.
    ~VoiceNotes()
    {
        if (DmAudioService::instance().isRecording())
            TaskTest::waitForTask(DmAudioService::instance().cancelRecording());
    }

    DmRecordingBar& bar() { return *screen->recordingBar(); }
    // Recording starts asynchronously after the click, so the result is false if the composer does
    // not report it in time.
    bool record()
    {
        screen->actionButton()->click();
        return WidgetTest::waitFor([this] { return composer().isRecording(); });
    }
    // Clicks the bar itself at the middle of its send area.
    void tapSend() { QTest::mouseClick(&bar(), Qt::LeftButton, {}, bar().sendRect().center()); }
    // Waits for the sending to end, whether it worked or failed; the caller has to check the
    // outcome. It belongs after tapSend(), since it is true at once when nothing is being sent.
    bool sendSettled()
    {
        return WidgetTest::waitFor([this] { return !composer().isSendingAudio(); });
    }
    QList<DMMessage> notes()
    {
        return messagesWhere([](const DMMessage& m) { return m.isAudioMessage(); });
    }
    // The backend's address is known only once it runs, so note addresses are built on demand.
    QString noteUrl(const QString& name) const
    {
        return backend.baseUrl().toString() + QStringLiteral("/notes/") + name;
    }

    // Not owned: the plugin was handed to the registry, and the tests use this pointer to steer it
    // and read what it was asked for.
    FakeAudioRecorder* recorder = nullptr;
    FakeAudioPlayerPlugin* players = nullptr;
};

// Builds the waveform as text, not as numbers, because the test compares the message content
// character for character. Fills up to 30 bars with the 0.15 that short recordings are padded
// with.
QString waveformText(const QStringList& first)
{
    QStringList bars = first;
    while (bars.size() < 30)
        bars << QStringLiteral("0.15");
    return bars.join(QLatin1Char(','));
}

// A voice-note message of the other side, as the list shows it.
DMMessage noteMessage(const QString& id, const QString& payload)
{
    DMMessage m;
    m.messageId = id;
    m.channelId = QStringLiteral("c");
    m.senderId = QStringLiteral("maya");
    // The payload is appended unchecked, so a test can leave out any field it wants to be missing.
    m.content = QStringLiteral("__AUDIO__") + payload;
    m.createdAt = IsoDateTime::now();
    return m;
}

} // namespace

// Each test builds its own VoiceNotes, so recorder, players and recorded requests start afresh.
// Time passes for the app when a test advances the fake clock.
class TestDmVoiceNotes : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and each data row, also when one has failed, so demo data
    // switched on by one row does not reach the next.
    void cleanup() { FeatureFlags::removeOverride(QStringLiteral("dm_mock_data")); }

    // A note recorded in Maya's conversation: the bar with its time and meter, the upload with
    // its address, the transcript, the exact content, and the note shown once it is stored.
    void aVoiceNoteIsRecordedUploadedAndSent()
    {
        VoiceNotes c;
        c.open(c.maya.channelArn);
        QVERIFY(c.record());
        QVERIFY(c.bar().isVisibleTo(c.screen));
        QVERIFY(!c.screen->input()->isVisibleTo(c.screen));
        QCOMPARE(c.recorder->config.bitRate, 128000);
        QCOMPARE(c.recorder->config.sampleRate, 44100);
        QCOMPARE(c.recorder->config.numChannels, 1);
        // All three voice filters are expected to be on.
        QVERIFY(c.recorder->config.autoGain && c.recorder->config.echoCancel && c.recorder->config.noiseSuppress);
        QCOMPARE(c.recorder->amplitudeIntervalMs, 100);
        // The digits in the name vary from one recording to the next, so only the pattern is
        // checked.
        QVERIFY(QRegularExpression(QStringLiteral("^dm_voice_\\d+\\.m4a$"))
                    .match(QFileInfo(c.recorder->path).fileName())
                    .hasMatch());
        // The recording lies directly in the test's temporary directory, not in a subdirectory.
        QCOMPARE(QFileInfo(c.recorder->path).absolutePath(), QDir(c.paths->root()).absolutePath());

        QCOMPARE(c.bar().elapsedText(), QStringLiteral("0:00"));
        c.f.clock.advance(1000);
        QCOMPARE(c.bar().elapsedText(), QStringLiteral("0:01"));
        // -30 dBFS is halfway up the 60 dB scale and gives 0.5; -70 is below the scale and gives
        // 0. These two readings are also the first two bars of the waveform in the message checked
        // further down.
        c.recorder->sendAmplitude(-30);
        QCOMPARE(c.bar().level(), 0.5);
        c.recorder->sendAmplitude(-70);
        QCOMPARE(c.bar().level(), 0.0);
        c.f.clock.advance(1000);
        QCOMPARE(c.bar().elapsedText(), QStringLiteral("0:02"));

        c.tapSend();
        QVERIFY(c.sendSettled());
        QVERIFY(c.screen->input()->isVisibleTo(c.screen));
        // An empty list of notices tells success from failure, which sendSettled() does not.
        QVERIFY(c.snackTexts().isEmpty());

        const QList<RecordedRequest> asked = c.requests("POST", QStringLiteral("dm/audio/upload-url"));
        QCOMPARE(asked.size(), 1);
        const Json body = asked.first().json();
        QCOMPARE(QString::fromStdString(body["channel_id"].get<std::string>()), c.maya.channelId);
        // The length goes out as 2.0, with a decimal point: the JSON type counts as a float only
        // then. In the message content further down the same length is written as 2.
        QVERIFY(body["duration_seconds"].is_number_float());
        QCOMPARE(body["duration_seconds"].get<double>(), 2.0);
        QCOMPARE(QString::fromStdString(body["content_type"].get<std::string>()), QStringLiteral("audio/mp4"));

        const QList<RecordedRequest> puts = c.requests("PUT", QStringLiteral("/uploads/"));
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().header("Content-Type"), QByteArray("audio/mp4"));
        // The upload address stands for outside storage, so the user's session credentials must
        // not be sent along.
        QCOMPARE(puts.first().header("Authorization"), QByteArray());
        QCOMPARE(puts.first().body, kNoteBytes);
        // The address in the message has to be the one the bytes were put to, so it is derived
        // from the recorded upload rather than written out.
        const QString publicUrl = c.backend.baseUrl().toString() + puts.first().path;

        const QList<DMMessage> notes = c.notes();
        QCOMPARE(notes.size(), 1);
        // The order of the fields and the spelling of the numbers are part of the comparison. The
        // second bar stays 0.0, because a recording of fewer than 30 samples is padded but not
        // raised to the floor. Both arguments are given to one arg() call, so a percent sign in
        // the address cannot be taken for a placeholder.
        QCOMPARE(notes.first().content,
            QStringLiteral(
                R"(__AUDIO__{"audio_url":"%1","duration_seconds":2,"transcript":"Hey, just leaving you a quick voice note.","waveform":[%2]})")
                .arg(publicUrl, waveformText({ QStringLiteral("0.5"), QStringLiteral("0.0") })));
        // Once the note is uploaded, the local recording is no longer needed.
        QVERIFY(!QFile::exists(c.recorder->path));
        const auto sent = c.f.events.take(QStringLiteral("dm_audio_message_sent"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().properties.value(QStringLiteral("duration_seconds")).toInt(), 2);
        // Its row is a voice-note bubble.
        QVERIFY(WidgetTest::waitFor([&] {
            return qobject_cast<DmAudioMessageBubble*>(c.screen->mediaRows()->bubble(notes.first().messageId));
        }));
    }

    void aNoteThatDoesNotGetThrough_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("fileStays");
        // The file's fate depends on the upload alone: it stays if the upload did not happen and
        // is gone once the upload has succeeded, even when the message is then refused.
        QTest::newRow("upload address refused") << QByteArray("POST") << "/dm/audio/upload-url" << false << true;
        QTest::newRow("upload refused") << QByteArray("PUT") << "/uploads/{uploadId}" << false << true;
        QTest::newRow("send refused") << QByteArray("POST") << "/dm/channel/{channelId}/message" << false << false;
        // The transcript is an extra: its failure must neither stop the note nor be reported to
        // the user.
        QTest::newRow("transcription failed") << QByteArray("POST") << "/dm/audio/transcribe" << true << false;
    }
    void aNoteThatDoesNotGetThrough()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, sent);
        QFETCH(bool, fileStays);
        VoiceNotes c;
        // The refusal is put in place before the conversation opens and affects one step only; the
        // other steps answer as usual.
        c.backend.server().on(method, path, FakeResponse::reply(500, R"({"error":"storage is down"})"));
        c.open(c.maya.channelArn);
        QVERIFY(c.record());
        c.f.clock.advance(3000);
        c.tapSend();
        QVERIFY(c.sendSettled());
        QCOMPARE(QFile::exists(c.recorder->path), fileStays);
        if (sent) {
            // Without a transcript the note still goes out.
            QCOMPARE(c.notes().size(), 1);
            // The note carries an empty transcript rather than leaving the field out, and the
            // comma at the end shows that the waveform still follows.
            QVERIFY(c.notes().first().content.contains(QStringLiteral(R"("duration_seconds":3,"transcript":"",)")));
            QVERIFY(c.snackTexts().isEmpty());
        } else {
            QCOMPARE(c.notes().size(), 0);
            // Exactly one notice, whichever step failed.
            QCOMPARE(c.snackTexts(), QStringList { QStringLiteral("Failed to send voice message") });
            QVERIFY(c.f.events.take(QStringLiteral("dm_audio_message_sent")).isEmpty());
        }
    }

    // Nothing leaves the device for a conversation that is not live; the recording is dropped and
    // the user told so.
    void aConversationThatIsNotLiveUploadsNothing_data()
    {
        QTest::addColumn<bool>("withChannel");
        QTest::addColumn<bool>("mockData");
        QTest::newRow("no channel") << false << false;
        QTest::newRow("demo data on") << true << true;
    }
    void aConversationThatIsNotLiveUploadsNothing()
    {
        QFETCH(bool, withChannel);
        QFETCH(bool, mockData);
        VoiceNotes c;
        // Set before the screen opens, so the whole conversation runs with demo data; cleanup()
        // takes it back.
        if (mockData)
            FeatureFlags::setOverride(QStringLiteral("dm_mock_data"), true);
        // The second row has a valid channel, so there the demo data alone has to stop the upload.
        c.open(withChannel ? std::optional<QString>(c.maya.channelArn) : std::nullopt);
        QVERIFY(c.record());
        c.f.clock.advance(1000);
        c.tapSend();
        QVERIFY(c.sendSettled());
        QVERIFY(!c.composer().isRecording());
        // This path is the part that the upload-address and transcription requests share, so
        // neither may have been made.
        QVERIFY(c.requests("POST", QStringLiteral("dm/audio")).isEmpty());
        QVERIFY(c.requests("PUT", QStringLiteral("/uploads/")).isEmpty());
        // Unlike after a refused upload, the recording is deleted here.
        QVERIFY(!QFile::exists(c.recorder->path));
        QCOMPARE(c.snackTexts(), QStringList { QStringLiteral("Failed to send voice message") });
        QCOMPARE(c.notes().size(), 0);
    }

    void cancellingAndClosingDiscardTheRecording()
    {
        VoiceNotes c;
        c.open(c.maya.channelArn);
        QVERIFY(c.record());
        // Raises the level to about 0.83, so that the check for 0 after cancelling shows a real
        // reset.
        c.recorder->sendAmplitude(-10);
        QTest::mouseClick(&c.bar(), Qt::LeftButton, {}, c.bar().closeRect().center());
        QVERIFY(WidgetTest::waitFor([&] { return !c.composer().isRecording(); }));
        QVERIFY(!c.bar().isVisibleTo(c.screen));
        QCOMPARE(c.composer().level(), 0.0);
        QVERIFY(!QFile::exists(c.recorder->path));
        QVERIFY(c.requests("POST", QStringLiteral("dm/audio")).isEmpty());

        // Leaving the conversation while it records ends the recording and deletes its file.
        QVERIFY(c.record());
        const QString path = c.recorder->path;
        // The screen is leaving, so what follows asks the service and the recorder, not the
        // composer or the bar.
        QVERIFY(c.root.navigator.removeRoute(c.screen));
        QVERIFY(WidgetTest::waitFor([&] { return !DmAudioService::instance().isRecording(); }));
        QVERIFY(!c.recorder->isRecording());
        QVERIFY(!QFile::exists(path));
        QVERIFY(c.requests("POST", QStringLiteral("dm/audio")).isEmpty());
        // The microphone is free for the next conversation.
        c.open(c.maya.channelArn);
        // The test ends with this recording still running; the destructor of VoiceNotes cancels
        // it.
        QVERIFY(c.record());
    }

    // A refused microphone or a recorder that does not start shows no recording bar.
    void aRecorderThatDoesNotStart_data()
    {
        QTest::addColumn<bool>("permission");
        QTest::addColumn<QString>("startError");
        // The two rows fail at different points: without permission the recorder is not even asked
        // to start, while in the second it is asked and reports an error.
        QTest::newRow("microphone refused") << false << QString();
        QTest::newRow("start fails") << true << QStringLiteral("No input device");
    }
    void aRecorderThatDoesNotStart()
    {
        QFETCH(bool, permission);
        QFETCH(QString, startError);
        VoiceNotes c;
        c.recorder->permission = permission;
        c.recorder->startError = startError;
        c.open(c.maya.channelArn);
        c.screen->actionButton()->click();
        // Nothing is expected to appear, so there is no state to wait for; pending events are run
        // once to give a wrongly shown bar its chance.
        QCoreApplication::processEvents();
        QVERIFY(!c.composer().isRecording());
        QVERIFY(!c.bar().isVisibleTo(c.screen));
        QVERIFY(!DmAudioService::instance().isRecording());
        // The column doubles as the expected result: "start" is called exactly when permission was
        // given.
        QCOMPARE(c.recorder->calls.contains(QStringLiteral("start")), permission);
    }

    // Play, pause, resume, the end, a replay from the start, another note: one player, each note
    // downloaded once.
    void playPauseAndReplay()
    {
        VoiceNotes c;
        DmAudioService& audio = DmAudioService::instance();
        const QString a = c.noteUrl(QStringLiteral("a.m4a"));
        const QString b = c.noteUrl(QStringLiteral("b.m4a"));
        // The first play has to download the note, so its start is waited for. Pausing and
        // resuming a loaded note take effect at once and are checked directly.
        audio.play(a);
        QVERIFY(WidgetTest::waitFor([&] { return audio.isPlaying(a); }));
        QCOMPARE(audio.totalDuration(), std::optional<qint64>(3000));
        audio.play(a);
        QVERIFY(!audio.isPlaying(a)); // pressing the playing note pauses it
        // This second passes while the note is paused. The 3000 ms after the resume are the note's
        // whole length and bring it to its end.
        c.f.clock.advance(1000);
        audio.play(a);
        QVERIFY(audio.isPlaying(a)); // and again resumes it
        c.f.clock.advance(3000);
        QVERIFY(WidgetTest::waitFor([&] { return !audio.isPlaying(a); }));
        // Reaching the end is a state of its own, different from a pause, and it is what makes the
        // next play start over.
        QCOMPARE(audio.playerState().processingState, ProcessingState::completed);
        audio.play(a);
        QVERIFY(WidgetTest::waitFor([&] { return audio.isPlaying(a); }));
        QCOMPARE(c.players->lastPlayer()->position(), qint64(0)); // a finished note plays from the start

        // Within 100 ms of the end counts as the end; further away it resumes where it is.
        audio.play(a);
        QVERIFY(!audio.isPlaying(a));
        // 50 ms are left of 3000, within the 100 ms that count as the end, so the next play starts
        // at 0.
        audio.seek(a, 2950);
        audio.play(a);
        QVERIFY(WidgetTest::waitFor([&] { return audio.isPlaying(a); }));
        QCOMPARE(c.players->lastPlayer()->position(), qint64(0));
        audio.play(a);
        // 200 ms are left, more than the margin, so playback goes on at 2800.
        audio.seek(a, 2800);
        audio.play(a);
        QCOMPARE(c.players->lastPlayer()->position(), qint64(2800));

        audio.play(b);
        QVERIFY(WidgetTest::waitFor([&] { return audio.isPlaying(b); }));
        QVERIFY(!audio.isPlaying(a));
        // Starting another note stops the first and replaces what is loaded; two notes do not
        // sound together.
        QCOMPARE(audio.loadedUrl(), std::optional<QString>(b));
        audio.play(a);
        QVERIFY(WidgetTest::waitFor([&] { return audio.isPlaying(a); }));
        // Note a was loaded again after b, yet asked for once: the second time it came from the
        // cache.
        QCOMPARE(c.requests("GET", QStringLiteral("/notes/a.m4a")).size(), 1);
        QCOMPARE(c.requests("GET", QStringLiteral("/notes/b.m4a")).size(), 1);
    }

    // A note's address comes from its sender: one past the limit is refused like a note that does
    // not load, and never fills memory, while an hour's note recorded by the app plays. Notes are
    // kept in the user's private cache on disk, which sign-out empties.
    void notesAreCappedAndCachedPrivately()
    {
        VoiceNotes c;
        DmAudioService& audio = DmAudioService::instance();
        // One byte past the limit, the smallest body that has to be refused.
        c.backend.server().on("GET", "/notes/huge.m4a",
            FakeResponse::text(QByteArray(DmAudioService::kMaxNoteBytes + 1, 'n'), 200, "audio/mp4"));
        // An hour at the bit rate notes are recorded with.
        const qint64 hourBytes = 3600LL * VoiceRecordingService::recordConfig().bitRate / 8;
        c.backend.server().on("GET", "/notes/hour.m4a",
            FakeResponse::text(QByteArray("ID3") + QByteArray(hourBytes - 3, 'n'), 200, "audio/mp4"));
        const QString cache = c.paths->applicationCacheDirectory() + QStringLiteral("/user-data/voice-notes");
        const QString huge = c.noteUrl(QStringLiteral("huge.m4a"));
        audio.play(huge);
        // Both halves are needed: before the download begins the note is not loading either, so
        // the wait also requires that the request was made. The longer time allows for the large
        // body.
        QVERIFY(WidgetTest::waitFor(
            [&] { return c.requests("GET", QStringLiteral("/notes/huge.m4a")).size() == 1 && !audio.isLoading(huge); },
            20'000));
        QVERIFY(!audio.isPlaying(huge));
        // A refused note must not leave a partly written file behind.
        QVERIFY(QDir(cache).entryList(QDir::Files).isEmpty());

        const QString a = c.noteUrl(QStringLiteral("a.m4a"));
        audio.play(a);
        QVERIFY(WidgetTest::waitFor([&] { return audio.isPlaying(a); }));
        const QFileInfoList kept = QDir(cache).entryInfoList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        // The mask 0x0077 covers the permissions of group and others, so only the owner may have
        // access. The directory is held to the same rule, which keeps the file names private too.
        QCOMPARE(kept.first().permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(cache).permissions() & 0x0077, QFileDevice::Permissions());
        // Named by a hash of the address, so nothing of it shows (a hex name may well end in "a").
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\.m4a$")).match(kept.first().fileName()).hasMatch());
        QFile file(kept.first().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The cached copy is stored byte for byte as it was downloaded.
        QCOMPARE(file.readAll(), kNoteBytes);

        const QString hour = c.noteUrl(QStringLiteral("hour.m4a"));
        audio.play(hour);
        QVERIFY(WidgetTest::waitFor([&] { return audio.isPlaying(hour); }, 20'000));
        // The short note and the hour's note; the refused one is not among them.
        QCOMPARE(QDir(cache).entryList(QDir::Files).size(), 2);

        TaskTest::waitForTask(UserSession::instance().signOut());
        // Not only the files but the directory itself is gone after sign-out.
        QVERIFY(!QFileInfo::exists(cache));
    }

    // The cache of notes lets the notes played least recently go first: playing a cached note
    // again makes it the most recent.
    void aNotePlayedAgainIsTheLastToLeaveTheCache()
    {
        VoiceNotes c;
        DmAudioService& audio = DmAudioService::instance();
        const QString cache = c.paths->applicationCacheDirectory() + QStringLiteral("/user-data/voice-notes");
        const QString a = c.noteUrl(QStringLiteral("a.m4a"));
        const QString b = c.noteUrl(QStringLiteral("b.m4a"));
        const auto playedAt = [&](const QString& url) {
            audio.play(url);
            return WidgetTest::waitFor([&] { return audio.isPlaying(url); });
        };
        // Finds a note's file through the SHA-256 of its address, the name the cache gives it.
        // Without a match the result is an invalid QDateTime, which fails the comparison with a
        // real time.
        const auto lastUsed = [&](const QString& name) {
            QFileInfoList files = QDir(cache).entryInfoList(QDir::Files);
            const QByteArray hash = QCryptographicHash::hash(c.noteUrl(name).toUtf8(), QCryptographicHash::Sha256);
            for (const QFileInfo& file : files) {
                if (file.fileName().startsWith(QString::fromLatin1(hash.toHex())))
                    return file.lastModified();
            }
            return QDateTime();
        };
        QVERIFY(playedAt(a));
        // The fake clock stands still unless advanced, so this is also the time at which the first
        // note was played.
        const QDateTime first = c.f.clock.now();
        c.f.clock.advance(60'000);
        QVERIFY(playedAt(b));
        c.f.clock.advance(60'000);
        QVERIFY(playedAt(a));
        // The file's modification time serves as the record of its last use and follows the app's
        // clock: a is played at 0 s, b at 60 s and a again at 120 s.
        QCOMPARE(lastUsed(QStringLiteral("b.m4a")), first.addSecs(60));
        QCOMPARE(lastUsed(QStringLiteral("a.m4a")), first.addSecs(120));
        // One download for two plays, so the later time on a's file comes from playing it and not
        // from writing it anew.
        QCOMPARE(c.requests("GET", QStringLiteral("/notes/a.m4a")).size(), 1);
        TaskTest::waitForTask(UserSession::instance().signOut());
    }

    // Bubbles follow the one player: the playing note's time counts down, a tap on the waveform of
    // the other note loads and seeks that note, and a paused note keeps its place.
    void bubblesFollowThePlayer()
    {
        VoiceNotes c;
        // Declared after the conversation, so the host and the bubbles it owns are destroyed while
        // the conversation's plugins and backend still exist.
        QWidget host;
        auto* first = new DmAudioMessageBubble(c.noteUrl(QStringLiteral("a.m4a")), 3, {}, {}, false, &host);
        auto* second = new DmAudioMessageBubble(c.noteUrl(QStringLiteral("b.m4a")), 3, {}, {}, true, &host);
        auto* empty = new DmAudioMessageBubble(c.noteUrl(QStringLiteral("c.m4a")), 0, {}, {}, false, &host);
        // There is no layout in the host; the bubbles are placed by hand because the clicks below
        // depend on their rectangles having a real size.
        first->setGeometry(0, 0, 280, first->heightForWidth(280));
        second->setGeometry(0, 80, 280, second->heightForWidth(280));
        empty->setGeometry(0, 160, 280, empty->heightForWidth(280));
        host.show();
        QCOMPARE(first->timeText(), QStringLiteral("0:03"));

        QTest::mouseClick(first, Qt::LeftButton, {}, first->playRect().center());
        QVERIFY(WidgetTest::waitFor([&] { return first->isPlaying(); }));
        c.f.clock.advance(1000);
        // The bubble learns its position from the player's reports, so the test sends one that
        // matches the clock.
        c.players->lastPlayer()->reportPosition(1000);
        QCOMPARE(first->positionMs(), qint64(1000));
        QCOMPARE(first->timeText(), QStringLiteral("0:02")); // what is left while it plays
        QCOMPARE(second->positionMs(), qint64(0));

        // A tap in the middle of the other note's waveform loads that note and moves it there.
        const QRect wave = second->waveformRect();
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(wave.left() + wave.width() / 2, wave.center().y()));
        QVERIFY(WidgetTest::waitFor(
            [&] { return DmAudioService::instance().loadedUrl() == second->audioUrl() && !first->isPlaying(); }));
        // The middle of a 3000 ms note is 1500 ms. Whole pixels do not hit it exactly, so 30 ms
        // either way are allowed, and the position reached is used for the comparisons that
        // follow.
        const qint64 target = second->positionMs();
        QVERIFY(qAbs(target - 1500) <= 30);
        // The seek was asked for while the note was still to be loaded, so the player may reach
        // the position a little later than the bubble shows it.
        QVERIFY(WidgetTest::waitFor([&] { return c.players->lastPlayer()->position() == target; }));
        QCOMPARE(second->positionMs(), target);
        QCOMPARE(second->totalMs(), qint64(3000));
        QCOMPARE(first->positionMs(), qint64(1000)); // the first keeps where it was paused
        // A note that is not playing shows its full length again, although its position is kept at
        // 1000 ms.
        QCOMPARE(first->timeText(), QStringLiteral("0:03"));

        // A note without a length cannot be sought.
        QTest::mouseClick(empty, Qt::LeftButton, {}, empty->waveformRect().center());
        // With a length of 0 a place on the waveform has no time, so the tap must neither change
        // the loaded note nor cause a download.
        QCOMPARE(DmAudioService::instance().loadedUrl(), std::optional<QString>(second->audioUrl()));
        QVERIFY(c.requests("GET", QStringLiteral("/notes/c.m4a")).isEmpty());
    }

    // The user's own note stands on the accent colour from end to end.
    void anOwnNoteStandsOnTheAccent()
    {
        VoiceNotes c;
        QWidget host;
        auto* own = new DmAudioMessageBubble(c.noteUrl(QStringLiteral("a.m4a")), 3, {}, {}, true, &host);
        own->setGeometry(0, 0, 280, own->heightForWidth(280));
        host.show();
        const QImage shot = own->grab().toImage();
        // Read from the current style, so the test holds for whatever accent is in use.
        const QColor accent = DmMediaStyle::current().accent;
        // Inside the rounded corners, clear of the play button, the waveform and the time.
        for (const QPoint at : { QPoint(24, 3), QPoint(own->width() - 24, own->height() - 3) }) {
            const QColor shown = shot.pixelColor(at);
            QVERIFY2(WidgetTest::sameColour(shown, accent),
                qPrintable(QStringLiteral("%1 at %2,%3").arg(shown.name()).arg(at.x()).arg(at.y())));
        }
    }

    // How a note's payload shows: the time from a cut length, low bars without a waveform, and a
    // transcript folded past 80 characters that a tap unfolds, its row growing with it.
    void notesInTheList()
    {
        VoiceNotes c;
        const QString eighty(80, QLatin1Char('a'));
        // 40 + 1 + 40 characters, one more than is shown unfolded. The space gives the text a
        // place to wrap.
        const QString long81 = QString(40, QLatin1Char('b')) + QLatin1Char(' ') + QString(40, QLatin1Char('c'));
        DmChatScreen::Args args;
        args.channelId = QStringLiteral("c");
        args.contactName = QStringLiteral("Maya");
        args.channelArn = QStringLiteral("arn:c");
        // The messages are handed to the screen directly, so nothing has to be sent or received.
        // The first has a length but no transcript, the other two a transcript but no length, and
        // none has a waveform.
        auto* screen = DmChatScreen::preview(args,
            { noteMessage(QStringLiteral("n1"),
                  QStringLiteral(R"({"audio_url":"%1","duration_seconds":12.7})").arg(c.noteUrl("1.m4a"))),
                noteMessage(QStringLiteral("n2"),
                    QStringLiteral(R"({"audio_url":"%1","transcript":"%2"})").arg(c.noteUrl("2.m4a"), eighty)),
                noteMessage(QStringLiteral("n3"),
                    QStringLiteral(R"({"audio_url":"%1","transcript":"%2"})").arg(c.noteUrl("3.m4a"), long81)) },
            c.myId);
        c.root.navigator.push(screen);
        // Gives null while the row has no bubble yet or one of another kind, which is why the wait
        // below tests all three.
        const auto bubble = [&](const char* id) {
            return qobject_cast<DmAudioMessageBubble*>(screen->mediaRows()->bubble(QString::fromLatin1(id)));
        };
        QVERIFY(WidgetTest::waitFor([&] { return bubble("n1") && bubble("n2") && bubble("n3"); }));
        QCOMPARE(bubble("n1")->timeText(), QStringLiteral("0:12"));
        for (double bar : bubble("n1")->shownBars())
            QCOMPARE(bar, 0.15);
        // 80 characters are still shown whole, so there is no label to fold or unfold them.
        QCOMPARE(bubble("n2")->foldLabel(), QString());
        QCOMPARE(bubble("n3")->foldLabel(), QStringLiteral("Show More"));

        DmAudioMessageBubble* folded = bubble("n3");
        const int before = folded->height();
        QTest::mouseClick(folded, Qt::LeftButton, {}, folded->transcriptRect().center());
        QVERIFY(folded->isExpanded());
        QCOMPARE(folded->foldLabel(), QStringLiteral("Show Less"));
        // The row grows with its bubble.
        QVERIFY(WidgetTest::waitFor([&] { return folded->height() > before; }));
        // The rectangle is read again after the row has grown, since unfolding changes where the
        // transcript lies.
        QTest::mouseClick(folded, Qt::LeftButton, {}, folded->transcriptRect().center());
        QVERIFY(!folded->isExpanded());
    }
};

// The tests create widgets, which Qt allows only while a QApplication exists, so the guiless
// registration would not do here.
TALVIO_TEST_MAIN(TestDmVoiceNotes)
#include "tst_dm_voice_notes.moc"
