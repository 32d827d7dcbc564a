#include "app/core/async/exit_guard.h"
#include "build_config.h"
#include "tests/support/process_state.h"
#include "tests/support/test_registration.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/matchmaking_area.h"
#include "tools/fake-backend/video_room_area.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The tests' build of the program (talvio-test-app) against a fake backend of this test's own,
// in a home of its own.
struct ProgramRun {
    QTemporaryDir home;
    QString runtime;
    QProcess program;
    QByteArray output;

    ProgramRun(const QUrl& backend, const QString& token, const QString& userId, const QString& open)
    {
        runtime = home.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No keyring to wait for, no display, no synthetic camera: a plain desktop without devices.
        for (const char* name : { "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY" })
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        environment.insert(QStringLiteral("TALVIO_TEST_BACKEND"), backend.toString());
        environment.insert(QStringLiteral("TALVIO_TEST_TOKEN"), token);
        environment.insert(QStringLiteral("TALVIO_TEST_USER_ID"), userId);
        environment.insert(QStringLiteral("TALVIO_TEST_OPEN"), open);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(TALVIO_TEST_APP), {});
    }

    ~ProgramRun()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    // The test app's word (a line of its own, the log lines aside) once it has said it: what
    // follows the word on its line.
    std::optional<QByteArray> said(const QByteArray& word)
    {
        output += program.readAll();
        for (const QByteArray& line : output.split('\n')) {
            if (line == word || line.startsWith(word + ' '))
                return line.mid(word.size()).trimmed();
        }
        return std::nullopt;
    }

    QString linksSocket() const { return runtime + QStringLiteral("/talvio-") + TALVIO_ENVIRONMENT + ".links"; }
};

// The fake backend's demo user, signed in: its token and id.
struct DemoUser {
    QString token;
    QString userId;
};

DemoUser signInDemoUser(FakeBackend& backend)
{
    CognitoArea& pool = backend.area<CognitoArea>();
    const QString token = pool.signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
    return { token, pool.validateIdToken(token)->userId };
}

// A one-to-one room of userId whose partner the meeting stand-in plays: Maya, who commits.
QString roomWithMaya(FakeBackend& backend, const QString& userId)
{
    VideoRoomArea& rooms = backend.area<VideoRoomArea>();
    const QString roomId = rooms.openRoom(QStringLiteral("ONE_ON_ONE"), QString(), userId, false, 2);
    rooms.setStandInPartner(roomId, userId, QStringLiteral("Maya"), QStringLiteral("commits"));
    return roomId;
}

} // namespace

// The program asked to end by a signal, as a desktop's log-out (SIGTERM) or a terminal (Ctrl+C,
// its hang-up) asks: it ends as its Quit does, within the time it gives its last requests. A
// search leaves the queue once (a match on show is declined first), a call leaves the meeting and
// the room once, no meeting helper outlives it, and its one-instance socket and lock are gone.
class TestProgramEnd : public QObject {
    Q_OBJECT

private slots:
    void signalToEndLeavesOnce_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<int>("signal");
        QTest::newRow("log-out in a search") << "search" << SIGTERM;
        QTest::newRow("Ctrl+C in a search") << "search" << SIGINT;
        QTest::newRow("hang-up in a search") << "search" << SIGHUP;
        QTest::newRow("log-out in a match preview") << "preview" << SIGTERM;
        QTest::newRow("log-out in a call") << "call" << SIGTERM;
    }
    void signalToEndLeavesOnce()
    {
        QFETCH(QString, open);
        QFETCH(int, signal);
        FakeBackend backend;
        QVERIFY(backend.listen());
        const auto [token, userId] = signInDemoUser(backend);
        VideoRoomArea& rooms = backend.area<VideoRoomArea>();
        MatchmakingArea& queue = backend.area<MatchmakingArea>();
        const QString roomId = open == QLatin1String("call") ? roomWithMaya(backend, userId) : QString();
        ProgramRun run(backend.baseUrl(), token, userId,
            open == QLatin1String("call") ? QStringLiteral("call %1 partner-maya").arg(roomId)
                                          : QStringLiteral("search"));
        QVERIFY(run.program.waitForStarted());

        qint64 helper = 0;
        if (open == QLatin1String("call")) {
            QVERIFY2(QTest::qWaitFor([&] { return run.said("in call").has_value(); }, 90'000), run.output);
            helper = run.said("in call")->toLongLong();
            QVERIFY(processRuns(helper));
        } else if (open == QLatin1String("preview")) {
            QVERIFY2(QTest::qWaitFor([&] { return run.said("preview").has_value(); }, 60'000), run.output);
        } else {
            QVERIFY2(QTest::qWaitFor([&] { return run.said("searching").has_value() && queue.holds(userId); }, 30'000),
                run.output);
        }
        QVERIFY(QFile::exists(run.linksSocket()));

        QElapsedTimer ending;
        ending.start();
        ::kill(pid_t(run.program.processId()), signal);
        QVERIFY2(QTest::qWaitFor([&] { return run.program.state() == QProcess::NotRunning; }, 15'000), run.output);
        // The program waits at most kDrainMs after its event loop; the rest is its start and end
        // on a busy machine.
        QVERIFY2(ending.elapsed() < ExitGuard::kDrainMs + 5000, qPrintable(QString::number(ending.elapsed())));
        QCOMPARE(run.program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.program.exitCode(), 0);
        run.output += run.program.readAll();

        if (open == QLatin1String("call")) {
            QCOMPARE(backend.server().requestsTo(QStringLiteral("/video/room/leave"), "POST").size(), 1);
            QString attendee;
            const nlohmann::ordered_json room = rooms.roomJson(roomId);
            for (const auto& participant : room["participants"]) {
                if (participant["user_id"] == userId.toStdString())
                    attendee = QString::fromStdString(participant["chime_attendee_id"].get<std::string>());
            }
            QVERIFY2(rooms.hasLeftMeeting(attendee), run.output);
        } else {
            QCOMPARE(queue.count(QStringLiteral("leave"), userId), 1);
            QCOMPARE(queue.responses(userId),
                open == QLatin1String("preview") ? QStringList { QStringLiteral("decline") } : QStringList());
            QVERIFY(!queue.holds(userId));
        }
        QVERIFY(!QFile::exists(run.linksSocket()));
        QVERIFY(!QFile::exists(run.linksSocket() + QStringLiteral(".lock")));
        if (helper)
            QVERIFY(QTest::qWaitFor([&] { return !processRuns(helper); }, 10'000));
    }

    // Killed outright, the program takes its meeting helper with it, also one whose event loop is
    // stuck (stopped here) and would never notice that its socket closed.
    void theHelperDiesWithTheProgram()
    {
        FakeBackend backend;
        QVERIFY(backend.listen());
        const auto [token, userId] = signInDemoUser(backend);
        const QString roomId = roomWithMaya(backend, userId);
        ProgramRun run(backend.baseUrl(), token, userId, QStringLiteral("call %1 partner-maya").arg(roomId));
        QVERIFY2(QTest::qWaitFor([&] { return run.said("in call").has_value(); }, 90'000), run.output);
        const qint64 helper = run.said("in call")->toLongLong();
        QVERIFY(processRuns(helper));

        ::kill(pid_t(helper), SIGSTOP);
        run.program.kill();
        QVERIFY(run.program.waitForFinished());
        const bool ended = QTest::qWaitFor([&] { return !processRuns(helper); }, 10'000);
        if (!ended)
            ::kill(pid_t(helper), SIGKILL);
        QVERIFY(ended);
    }
};

TALVIO_TEST_MAIN(TestProgramEnd)
#include "tst_program_end.moc"
