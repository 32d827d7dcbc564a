#include "app/services/screen_time_tracker.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/test_environment.h"
#include "tests/support/tracked_events.h"
#include "tests/support/virtual_clock.h"

#include <QCoreApplication>
#include <QTest>

namespace {

constexpr qint64 kSecondMs = 1000;

ScreenTimeTracker& tracker()
{
    return ScreenTimeTracker::instance();
}

} // namespace

Q_DECLARE_METATYPE(AppLifecycleState)

// One tracker, one clock and one store for the whole run, as in the app: its periodic save
// keeps running on the clock it was started on. Each case uses sessions of its own.
class TestScreenTimeTracker : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<TrackedEvents> m_events;

    std::optional<qint64> stored(const QString& sessionId)
    {
        const std::optional<PrefValue> value = m_env->preferences().value(ScreenTimeTracker::storageKey(sessionId));
        return value ? std::optional<qint64>(std::get<qint64>(*value)) : std::nullopt;
    }
    void advanceSeconds(qint64 seconds) { m_clock->advance(seconds * kSecondMs); }
    QList<TrackedEvents::Event> visits() { return m_events->take(QStringLiteral("chat_screen_time")); }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_clock = std::make_unique<VirtualClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        m_events = std::make_unique<TrackedEvents>();
        tracker().initialize();
        // Start between two periodic saves.
        advanceSeconds(1);
    }
    void init() { m_events->take(); }

    void durationsAreFormatted_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<QString>("minutes");
        QTest::newRow("none") << qint64(0) << "0s"
                              << "0.00";
        QTest::newRow("seconds only") << qint64(45) << "45s"
                                      << "0.75";
        QTest::newRow("just under a minute") << qint64(59) << "59s"
                                             << "0.98";
        QTest::newRow("one minute") << qint64(60) << "1m 0s"
                                    << "1.00";
        QTest::newRow("a minute and a half") << qint64(90) << "1m 30s"
                                             << "1.50";
        QTest::newRow("minutes and seconds") << qint64(125) << "2m 5s"
                                             << "2.08";
        QTest::newRow("one hour") << qint64(3600) << "1h 0m 0s"
                                  << "60.00";
        QTest::newRow("hours, minutes and seconds") << qint64(3725) << "1h 2m 5s"
                                                    << "62.08";
    }
    void durationsAreFormatted()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, formatted);
        QFETCH(QString, minutes);
        QCOMPARE(ScreenTimeTracker::formatDuration(seconds), formatted);
        QCOMPARE(ScreenTimeTracker::formatMinutes(seconds), minutes);
    }

    // Two visits of one session: numbered 1 and 2, each reported with its own length and the
    // growing total, which the store keeps.
    void visitsAreNumberedAndReported()
    {
        const QString id = QStringLiteral("s-visits");
        const QDateTime firstStart = m_clock->now();
        tracker().startSession(id);
        advanceSeconds(90);
        tracker().stopSession(id);

        QList<TrackedEvents::Event> reported = visits();
        QCOMPARE(reported.size(), 1);
        const QVariantMap first = reported.first().properties;
        const QVariantMap expectedFirst {
            { "visit_number", 1 },
            { "visit_duration_seconds", qint64(90) },
            { "visit_duration_minutes", "1.50" },
            { "visit_duration_formatted", "1m 30s" },
            { "visit_start", "2026-03-02T09:00:01.000" },
            { "visit_end", "2026-03-02T09:01:31.000" },
            { "session_id", id },
            { "session_total_seconds", qint64(90) },
            { "session_total_minutes", "1.50" },
            { "session_total_formatted", "1m 30s" },
            { "session_first_opened", "2026-03-02T09:00:01.000" },
            { "is_first_visit", true },
            { "is_return_visit", false },
            { "total_visits", 1 },
        };
        QCOMPARE(firstStart, QDateTime(QDate(2026, 3, 2), QTime(9, 0, 1)));
        QCOMPARE(first, expectedFirst);
        QCOMPARE(stored(id), std::optional<qint64>(90));

        advanceSeconds(10);
        tracker().startSession(id);
        advanceSeconds(30);
        QCOMPARE(tracker().getSessionScreenTime(id), qint64(120));
        tracker().stopSession(id);
        reported = visits();
        QCOMPARE(reported.size(), 1);
        const QVariantMap second = reported.first().properties;
        QCOMPARE(second.value("visit_number"), QVariant(2));
        QCOMPARE(second.value("is_first_visit"), QVariant(false));
        QCOMPARE(second.value("is_return_visit"), QVariant(true));
        QCOMPARE(second.value("total_visits"), QVariant(2));
        QCOMPARE(second.value("visit_duration_seconds"), QVariant(qint64(30)));
        QCOMPARE(second.value("session_total_seconds"), QVariant(qint64(120)));
        QCOMPARE(second.value("session_first_opened"), QVariant("2026-03-02T09:01:41.000"));
        QCOMPARE(stored(id), std::optional<qint64>(120));
    }

    // A total stored by an earlier run counts from the first moment of the visit, so a visit
    // stopped at once keeps it; a session not opened in this run reads 0 whatever is stored.
    void theStoredTotalCountsAtOnce()
    {
        const QString id = QStringLiteral("s-earlier-run");
        m_env->preferences().setValue(ScreenTimeTracker::storageKey(id), qint64(500));
        QCOMPARE(tracker().getSessionScreenTime(id), qint64(0));

        tracker().startSession(id);
        QCOMPARE(tracker().getSessionScreenTime(id), qint64(500));
        tracker().stopSession(id);
        QCOMPARE(stored(id), std::optional<qint64>(500));
        QCOMPARE(visits().first().properties.value("session_total_seconds"), QVariant(qint64(500)));
    }

    // A second start while a visit runs keeps the time of the first.
    void aStartDuringAVisitKeepsItsTime()
    {
        const QString id = QStringLiteral("s-restarted");
        tracker().startSession(id);
        advanceSeconds(20);
        tracker().startSession(id);
        advanceSeconds(5);
        tracker().stopSession(id);

        const QList<TrackedEvents::Event> reported = visits();
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.first().properties.value("visit_number"), QVariant(2));
        QCOMPARE(reported.first().properties.value("session_total_seconds"), QVariant(qint64(25)));
        QCOMPARE(stored(id), std::optional<qint64>(25));
    }

    // A stop counts once; a stop of a session never started does nothing.
    void aStopCountsOnce()
    {
        const QString id = QStringLiteral("s-double-stop");
        tracker().startSession(id);
        advanceSeconds(12);
        tracker().stopSession(id);
        advanceSeconds(12);
        tracker().stopSession(id);
        tracker().stopSession(QStringLiteral("s-never-started"));

        QCOMPARE(visits().size(), 1);
        QCOMPARE(tracker().getSessionScreenTime(id), qint64(12));
        QCOMPARE(stored(id), std::optional<qint64>(12));
        QCOMPARE(stored(QStringLiteral("s-never-started")), std::nullopt);
    }

    // Time with the app away is dropped when it comes back; leaving the front adds the time so
    // far, and pausing also saves it.
    void timeAwayIsNotCounted_data()
    {
        QTest::addColumn<AppLifecycleState>("away");
        QTest::addColumn<bool>("savesOnLeaving");
        QTest::newRow("inactive") << AppLifecycleState::inactive << false;
        QTest::newRow("hidden") << AppLifecycleState::hidden << false;
        QTest::newRow("paused") << AppLifecycleState::paused << true;
    }
    void timeAwayIsNotCounted()
    {
        QFETCH(AppLifecycleState, away);
        QFETCH(bool, savesOnLeaving);
        const QString id = QStringLiteral("s-away-") + QString::fromLatin1(QTest::currentDataTag());
        tracker().startSession(id);
        advanceSeconds(10);
        tracker().didChangeAppLifecycleState(away);
        QCOMPARE(stored(id), savesOnLeaving ? std::optional<qint64>(10) : std::nullopt);
        advanceSeconds(20);
        tracker().didChangeAppLifecycleState(AppLifecycleState::resumed);
        advanceSeconds(5);
        QCOMPARE(tracker().getSessionScreenTime(id), qint64(15));
        tracker().stopSession(id);
        QCOMPARE(stored(id), std::optional<qint64>(15));
        const QVariantMap visit = visits().first().properties;
        QCOMPARE(visit.value("session_total_seconds"), QVariant(qint64(15)));
        // The visit itself lasted from its start to its end.
        QCOMPARE(visit.value("visit_duration_seconds"), QVariant(qint64(35)));
    }

    // Every 30 s each session's total so far is stored, a running visit's current stretch with it.
    void totalsAreSavedEveryThirtySeconds()
    {
        const QString running = QStringLiteral("s-saved-running");
        const QString ended = QStringLiteral("s-saved-ended");
        // Right after a periodic save.
        m_clock->advance(m_clock->nextDueInMs());
        tracker().startSession(ended);
        advanceSeconds(3);
        tracker().stopSession(ended);
        // Written again from memory by the next save.
        m_env->preferences().remove(ScreenTimeTracker::storageKey(ended));
        tracker().startSession(running);

        advanceSeconds(26);
        QCOMPARE(stored(running), std::nullopt);
        QCOMPARE(stored(ended), std::nullopt);
        advanceSeconds(1);
        QCOMPARE(stored(running), std::optional<qint64>(27));
        QCOMPARE(stored(ended), std::optional<qint64>(3));
        advanceSeconds(30);
        QCOMPARE(stored(running), std::optional<qint64>(57));
        tracker().stopSession(running);
    }

    // Quitting counts as detaching: the time so far is saved.
    void quittingSaves()
    {
        const QString id = QStringLiteral("s-quit");
        tracker().startSession(id);
        advanceSeconds(7);
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QCOMPARE(stored(id), std::optional<qint64>(7));
        tracker().stopSession(id);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestScreenTimeTracker)
#include "tst_screen_time_tracker.moc"
