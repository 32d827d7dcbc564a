/*
 * Tests AudioPlayer against a fake native player, with a virtual clock in place of real time. init
 * sets up both afresh for each test and gives sources a length of 1000 ms, so a test starts
 * playback, advances the clock by an exact number of milliseconds and looks at the state. A play()
 * that starts playback lasts until playback ends, so tests begin it through startPlay, which does
 * not wait, and watch the shared flags in Playing. Loading, pausing and stopping are waited for
 * directly.
 */
#include "app/platform/audio_player.h"
#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/services/my_audio_source.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/task_helpers.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

namespace {

// The length 4 is needed because the fourth byte is zero: without it QByteArray would stop there
// and hold three bytes. The result is 204 bytes long.
QByteArray mp3()
{
    return QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(200, 'm');
}

// Awaits a task and records how it ended. The shared pointers are taken by value, so the coroutine
// keeps the flags alive even after a test has dropped its Playing. done is set after a
// PlatformException as well; other exceptions are not caught here, and done then stays false.
QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<bool> done, std::shared_ptr<QString> error)
{
    try {
        co_await task;
    } catch (const PlatformException& e) {
        *error = e.message();
    }
    *done = true;
}

// A play() under way: done once it has completed, error holding what it raised.
struct Playing {
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    std::shared_ptr<QString> error = std::make_shared<QString>();
};

Playing startPlay(AudioPlayer& player)
{
    Playing playing;
    // The returned task is not kept: a QCoro coroutine starts running at the call, goes on by
    // itself and reports through the flags.
    track(player.play(), playing.done, playing.error);
    return playing;
}

} // namespace

// Lets ProcessingState be the type of a test data column.
Q_DECLARE_METATYPE(ProcessingState)

// The app's player semantics over a native player: the playing flag, the processing states and
// play() that lasts as long as playback does.
class TestAudioPlayer : public QObject {
    Q_OBJECT

    std::unique_ptr<VirtualClock> m_clock;
    // Set again by init for each test; this class does not delete it.
    FakeAudioPlayerPlugin* m_plugin = nullptr;

    // The load is waited for, so a caller can start playback directly afterwards.
    void load(AudioPlayer& player)
    {
        TaskTest::waitForTask(player.setAudioSource(std::make_shared<MyAudioSource>(mp3())));
    }

private slots:
    void init()
    {
        m_clock = std::make_unique<VirtualClock>();
        // Plugins left in the process-wide registry are dropped before the fake goes in.
        // durationFor ignores the bytes it is given.
        PluginRegistry::instance().clear();
        m_plugin = &FakeAudioPlayerPlugin::install();
        m_plugin->durationFor = [](const QByteArray&) { return std::optional<qint64>(1000); };
    }
    void cleanup()
    {
        // The registry is emptied while the virtual clock still exists, in the reverse order of
        // init.
        PluginRegistry::instance().clear();
        m_clock.reset();
    }

    void playLastsUntilTheEndAndTheFlagStaysSet()
    {
        AudioPlayer player;
        QList<PlayerState> states;
        // Connected before the source is set, or the loading and ready states at the head of the
        // expected list would be missed.
        connect(&player, &AudioPlayer::playerStateChanged, this, [&](const PlayerState& s) { states << s; });
        const auto duration = TaskTest::waitForTask(player.setAudioSource(std::make_shared<MyAudioSource>(mp3())));
        QCOMPARE(duration, std::optional<qint64>(1000));
        QCOMPARE(player.duration(), std::optional<qint64>(1000));

        Playing playing = startPlay(player);
        // At 999 of 1000 ms play() still waits, and the next millisecond ends it. The flag stays
        // true at the end, so only the processing state tells that playback is over.
        m_clock->advance(999);
        QVERIFY(!*playing.done);
        QCOMPARE(player.position(), qint64(999));
        m_clock->advance(1);
        QVERIFY(*playing.done);
        QVERIFY(playing.error->isEmpty());
        QVERIFY(player.playing());
        QCOMPARE(player.processingState(), ProcessingState::completed);

        // While the flag is set, play() returns at once and plays nothing.
        Playing again = startPlay(player);
        QVERIFY(*again.done);
        QCOMPARE(m_plugin->lastPlayer()->playCalls(), 1);

        // The second startPlay adds no entry. Reaching the end changes only the second field, from
        // ready to completed.
        const QList<PlayerState> expected {
            { false, ProcessingState::loading },
            { false, ProcessingState::ready },
            { true, ProcessingState::ready },
            { true, ProcessingState::completed },
        };
        QCOMPARE(states, expected);
    }

    void pausingStoppingOrReleasingEndsAWaitingPlay()
    {
        QFETCH(QString, how);
        QFETCH(ProcessingState, after);
        auto player = std::make_unique<AudioPlayer>();
        load(*player);
        Playing playing = startPlay(*player);
        m_clock->advance(400);
        if (how == "pause")
            TaskTest::waitForTask(player->pause());
        else if (how == "stop")
            TaskTest::waitForTask(player->stop());
        else if (how == "dispose")
            TaskTest::waitForTask(player->dispose());
        else
            player.reset();
        // No time passes here: playback stands at 400 of 1000 ms, so play() can only have ended
        // because of the call above.
        m_clock->advance(0);
        QVERIFY(*playing.done);
        QVERIFY(playing.error->isEmpty());
        // In the destroyed row there is no player left to ask, so its after value is not looked
        // at.
        if (player) {
            QVERIFY(!player->playing());
            QCOMPARE(player->processingState(), after);
        }
    }
    void pausingStoppingOrReleasingEndsAWaitingPlay_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<ProcessingState>("after");
        QTest::newRow("pause") << "pause" << ProcessingState::ready;
        QTest::newRow("stop") << "stop" << ProcessingState::idle;
        QTest::newRow("dispose") << "dispose" << ProcessingState::idle;
        QTest::newRow("destroyed") << "destroyed" << ProcessingState::idle;
    }

    void playAfterPauseGoesOnFromThere()
    {
        AudioPlayer player;
        load(player);
        startPlay(player);
        m_clock->advance(300);
        TaskTest::waitForTask(player.pause());
        // Time spent paused does not count: the position is still 300 afterwards, and 699 + 1 more
        // milliseconds reach the end at 1000.
        m_clock->advance(5000);
        Playing resumed = startPlay(player);
        QCOMPARE(player.position(), qint64(300));
        m_clock->advance(699);
        QVERIFY(!*resumed.done);
        m_clock->advance(1);
        QVERIFY(*resumed.done);

        // After stop() the loaded source plays again from its start.
        TaskTest::waitForTask(player.stop());
        Playing fromStart = startPlay(player);
        QCOMPARE(player.processingState(), ProcessingState::ready);
        m_clock->advance(1000);
        QVERIFY(*fromStart.done);
    }

    void failedPlaybackRaisesFromPlay()
    {
        AudioPlayer player;
        load(player);
        Playing playing = startPlay(player);
        // The failure hits a play() that is still waiting, and its message must arrive unchanged
        // in the exception that track catches. Unlike a normal end, a failure clears the playing
        // flag.
        m_plugin->lastPlayer()->fail(QStringLiteral("Output device lost"));
        m_clock->advance(0);
        QVERIFY(*playing.done);
        QCOMPARE(*playing.error, QString("Output device lost"));
        QVERIFY(!player.playing());
        QCOMPARE(player.processingState(), ProcessingState::idle);
    }

    void aSourceThatDoesNotDecodeLeavesThePlayerIdle()
    {
        AudioPlayer player;
        const auto json = std::make_shared<MyAudioSource>(QByteArray(R"({"detail":"quota"})"));
        // A failed load must not leave the player in the loading state, nor with a duration.
        QVERIFY_THROWS_EXCEPTION(PlatformException, TaskTest::waitForTask(player.setAudioSource(json)));
        QCOMPARE(player.processingState(), ProcessingState::idle);
        QVERIFY(!player.duration());
    }

    // The flag says playback is wanted: a source loaded while it is set starts at once.
    void aNewSourcePlaysAtOnceWhileTheFlagIsSet()
    {
        AudioPlayer player;
        load(player);
        startPlay(player);
        // Playback runs to its end first, which leaves the flag set; the load below then starts
        // the new source without another play().
        m_clock->advance(1000);
        QVERIFY(player.playing());
        load(player);
        QVERIFY(m_plugin->lastPlayer()->isPlaying());
        QCOMPARE(player.processingState(), ProcessingState::ready);
    }

    void withoutThePluginCallsFailAsUnimplemented()
    {
        // Undoes the install done by init. Loading and playing raise MissingPluginException, while
        // volume, pause and stop complete without a native player, and the volume is remembered.
        PluginRegistry::instance().clear();
        AudioPlayer player;
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
            TaskTest::waitForTask(player.setAudioSource(std::make_shared<MyAudioSource>(mp3()))));
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, TaskTest::waitForTask(player.play()));
        TaskTest::waitForTask(player.setVolume(0.5));
        TaskTest::waitForTask(player.pause());
        TaskTest::waitForTask(player.stop());
        QCOMPARE(player.volume(), 0.5);
        QCOMPARE(player.processingState(), ProcessingState::idle);
        QVERIFY(!player.playing());
    }

    void volumeStaysWithinItsRange()
    {
        AudioPlayer player;
        TaskTest::waitForTask(player.setVolume(1.7));
        // 1.7 is cut to 1.0 by the time it reaches the native player; below, -2 becomes 0.0 in the
        // value the player itself reports.
        QCOMPARE(m_plugin->lastPlayer()->volume(), 1.0);
        TaskTest::waitForTask(player.setVolume(-2));
        QCOMPARE(player.volume(), 0.0);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestAudioPlayer)
#include "tst_audio_player.moc"
