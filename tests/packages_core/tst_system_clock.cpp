/*
 * Checks that a program ends normally when a static object cancels a clock timer during exit. The
 * test starts its own executable again as a child process, marked by an environment variable. The
 * child schedules a timer, leaves it pending and returns, so the part under test happens in its
 * static destructors; the parent then judges how the child ended.
 */
#include "packages/core/clock/clock.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

namespace {

constexpr auto kClockExitChild = "TALVIO_CLOCK_EXIT_CHILD";

// Something kept in a static made before the program first asks for the clock (a plugin in the
// plugin registry): it is destroyed after the clock's own static, and cancels its timer then.
struct CancelsItsTimerAtExit {
    // 0 means no timer was scheduled, and the destructor then leaves the clock alone.
    Clock::TimerId timer = 0;
    ~CancelsItsTimerAtExit()
    {
        if (timer)
            Clock::instance().cancel(timer);
    }
};

CancelsItsTimerAtExit& cancelsItsTimerAtExit()
{
    static CancelsItsTimerAtExit holder;
    return holder;
}

// Initialised before main, so the holder exists early. The && keeps the parent from creating it
// here, and the comma operator turns the call into true.
[[maybe_unused]] const bool g_clockExitHolderMadeEarly
    = qEnvironmentVariableIsSet(kClockExitChild) && (cancelsItsTimerAtExit(), true);

} // namespace

class TestSystemClock : public QObject {
    Q_OBJECT
private slots:
    void aTimerCancelledAtExitEndsTheProgramCleanly()
    {
        // The child must return here, or it would start a child of its own, and so on without end.
        // Its one-minute delay keeps the timer pending until exit.
        if (qEnvironmentVariableIsSet(kClockExitChild)) {
            cancelsItsTimerAtExit().timer = Clock::instance().schedule(60'000, nullptr, [] {});
            return;
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kClockExitChild), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("tst_system_clock"), QStringLiteral("aTimerCancelledAtExitEndsTheProgramCleanly") });
        QVERIFY(child.waitForFinished(60'000));
        const QByteArray output = child.readAll();
        // A crash while statics are destroyed shows as an exit status other than NormalExit; the
        // child's merged output then becomes the failure message.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, output.constData());
        QCOMPARE(child.exitCode(), 0);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestSystemClock)
#include "tst_system_clock.moc"
