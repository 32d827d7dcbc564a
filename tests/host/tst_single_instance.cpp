#include "app/config/env_config.h"
#include "host/plugins/desktop_app_links.h"
#include "host/single_instance.h"
#include "tools/fake-backend/fake_backend.h"

#include "build_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket file that nobody listens on any more, as an instance that was killed leaves it.
bool leaveStaleSocket(const QString& path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (descriptor < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        ::close(descriptor);
        return false;
    }
    std::copy(name.begin(), name.end(), address.sun_path);
    const bool bound = ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    return bound && QFile::exists(path);
}

// Writes bytes on a connection of its own and closes it.
void sendRaw(const QString& serverName, const QByteArray& bytes)
{
    QLocalSocket client;
    client.connectToServer(serverName);
    QVERIFY(client.waitForConnected(2000));
    client.write(bytes);
    QVERIFY(client.waitForBytesWritten(2000));
    client.disconnectFromServer();
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString serverName() const { return m_dir.filePath(QStringLiteral("talvio.links")); }

private slots:
    void init() { QFile::remove(serverName()); }

    // The launch link is the first argument after the program's name with a scheme.
    void theLaunchLinkIsTheFirstAddress_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<QString>>("link");
        QTest::newRow("a talvio link") << QStringList { "talvio", "talvio://app.talvio.app/join/ABC" }
                                       << std::optional<QString>("talvio://app.talvio.app/join/ABC");
        QTest::newRow("after a file and an option")
            << QStringList { "talvio", "notes.txt", "--verbose", "https://talvio.app/?ref=TALVIO-1", "talvio://x/y" }
            << std::optional<QString>("https://talvio.app/?ref=TALVIO-1");
        QTest::newRow("none") << QStringList { "talvio", "/home/me/notes.txt" } << std::optional<QString>();
        QTest::newRow("the program's own name is no link")
            << QStringList { "talvio://app.talvio.app/join/ABC" } << std::optional<QString>();
    }
    void theLaunchLinkIsTheFirstAddress()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<QString>, link);
        QCOMPARE(DesktopAppLinks::launchLinkOf(arguments), link);
    }

    // Links handed over before the app listens wait, in order, and none is lost while it
    // stops listening for a while.
    void linksWaitUntilTheAppListens()
    {
        DesktopAppLinks links(QStringLiteral("talvio://launch"));
        links.deliver(QStringLiteral("talvio://a"));
        links.deliver(QStringLiteral("talvio://b"));
        QStringList received;
        auto connection
            = connect(&links, &AppLinksPlugin::linkReceived, this, [&](const QString& link) { received << link; });
        QVERIFY(received.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return received.size() == 2; }, 2000));
        links.deliver(QStringLiteral("talvio://c"));
        QCOMPARE(received, (QStringList { "talvio://a", "talvio://b", "talvio://c" }));

        disconnect(connection);
        links.deliver(QStringLiteral("talvio://d"));
        connect(&links, &AppLinksPlugin::linkReceived, this, [&](const QString& link) { received << link; });
        QVERIFY(QTest::qWaitFor([&] { return received.size() == 4; }, 2000));
        QCOMPARE(received.last(), QString("talvio://d"));
    }

    // A stream that failed before the app listened says so once it does, and links still come.
    void aFailureBeforeTheAppListensIsToldOnceItDoes()
    {
        DesktopAppLinks links(std::nullopt);
        links.fail(QStringLiteral("Address in use"));
        QStringList errors;
        QStringList received;
        connect(&links, &AppLinksPlugin::linkStreamFailed, this, [&](const QString& error) { errors << error; });
        connect(&links, &AppLinksPlugin::linkReceived, this, [&](const QString& link) { received << link; });
        QVERIFY(errors.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 2000));
        links.fail(QStringLiteral("Gone"));
        links.deliver(QStringLiteral("talvio://a"));
        QCOMPARE(errors, (QStringList { "Address in use", "Gone" }));
        QCOMPARE(received, QStringList { "talvio://a" });
    }

    // A later start hands its link, or nothing, to the running instance; with none running the
    // hand-over fails and the later start runs itself.
    void aLaterStartHandsItsLinkOver()
    {
        SingleInstance later(serverName());
        QVERIFY(!later.handOver(QStringLiteral("talvio://app.talvio.app/join/ABC")));

        SingleInstance running(serverName());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstance::messageReceived);
        QVERIFY(later.handOver(QStringLiteral("talvio://app.talvio.app/join/ABC")));
        QVERIFY(received.wait(2000));
        QVERIFY(later.handOver(QString()));
        QVERIFY(received.count() == 2 || received.wait(2000));
        QCOMPARE(received.at(0).at(0).toString(), QString("talvio://app.talvio.app/join/ABC"));
        QCOMPARE(received.at(1).at(0).toString(), QString());
    }

    // An instance that was killed leaves its socket behind; the next start takes its place.
    void aStaleSocketIsReplaced()
    {
        QVERIFY(leaveStaleSocket(serverName()));
        SingleInstance later(serverName());
        QVERIFY(!later.handOver(QStringLiteral("talvio://x")));
        SingleInstance running(serverName());
        QVERIFY(running.listen());
        QSignalSpy received(&running, &SingleInstance::messageReceived);
        QVERIFY(later.handOver(QStringLiteral("talvio://x")));
        QVERIFY(received.wait(2000));
    }

    // Two starts at the same moment: the second cannot remove the first's socket and take its
    // place; it finds the first holding it and hands its link over.
    void simultaneousStartsKeepOneSocket()
    {
        SingleInstance first(serverName());
        SingleInstance second(serverName());
        QVERIFY(first.listen());
        QVERIFY(!second.listen());
        QVERIFY(second.isHeldElsewhere());
        QVERIFY(!second.isListening());
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        QVERIFY(second.handOver(QStringLiteral("talvio://app.talvio.app/join/TWO")));
        QVERIFY(received.wait(2000));
        QCOMPARE(received.at(0).at(0).toString(), QString("talvio://app.talvio.app/join/TWO"));
    }

    // Only the user can reach the socket.
    void theSocketIsTheUsersOwn()
    {
        SingleInstance running(serverName());
        QVERIFY(running.listen());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(running.fullServerName()).permissions() & others, QFile::Permissions());
    }

    // One line of bounded length a connection: more is not read, a longer one is dropped. A link
    // sent afterwards on a connection of its own shows that the server went on.
    void oneBoundedLineAConnection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("one line") << QByteArray("talvio://a\n") << QStringList { "talvio://a" };
        QTest::newRow("a second line is not read")
            << QByteArray("talvio://a\ntalvio://b\n") << QStringList { "talvio://a" };
        QTest::newRow("the longest line") << QByteArray(SingleInstance::kMaxMessageBytes - 1, 'a') + '\n'
                                          << QStringList { QString(SingleInstance::kMaxMessageBytes - 1, 'a') };
        QTest::newRow("a line too long") << QByteArray(SingleInstance::kMaxMessageBytes, 'a') + '\n' << QStringList();
        QTest::newRow("far too long, no end")
            << QByteArray(10 * SingleInstance::kMaxMessageBytes, 'a') << QStringList();
        QTest::newRow("closed before the line ended") << QByteArray("talvio://a") << QStringList();
    }
    void oneBoundedLineAConnection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, messages);
        SingleInstance running(serverName());
        QVERIFY(running.listen());
        QStringList received;
        connect(&running, &SingleInstance::messageReceived, this, [&](const QString& link) { received << link; });

        sendRaw(serverName(), bytes);
        sendRaw(serverName(), "talvio://after\n");
        QVERIFY(QTest::qWaitFor([&] { return received.contains("talvio://after"); }, 5000));
        received.removeAll("talvio://after");
        QCOMPARE(received, messages);
    }

    // The built program started twice: the second start hands its link to the first and ends
    // with 0, and the first passes the link on to the app.
    void theProgramStartedTwice()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString runtime = home.filePath("run");
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY" })
            environment.remove(QString::fromLatin1(name));
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        environment.insert("XDG_RUNTIME_DIR", runtime);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_FORCE_STDERR_LOGGING", "1");
        // The program talks to this test's own backend, never to whatever listens on the
        // development build's compiled-in port.
        FakeBackend backend;
        QVERIFY(backend.listen());
        environment.insert(QString::fromLatin1(EnvConfig::kDevelopmentBackendVariable), backend.baseUrl().toString());
        const QString socket = runtime + "/talvio-" + TALVIO_ENVIRONMENT + ".links";

        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(TALVIO_PROGRAM), {});
        QVERIFY(first.waitForStarted());
        QByteArray firstOutput;
        const auto firstSaid = [&](const QByteArray& text) {
            firstOutput += first.readAll();
            return firstOutput.contains(text);
        };
        QVERIFY2(
            QTest::qWaitFor([&] { return QFile::exists(socket) || first.state() == QProcess::NotRunning; }, 20'000),
            firstOutput.constData());
        QCOMPARE(first.state(), QProcess::Running);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(TALVIO_PROGRAM), { "talvio://app.talvio.app/join/ABC" });
        QVERIFY(second.waitForFinished(20'000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QVERIFY2(QTest::qWaitFor([&] { return firstSaid("[Talvio] Another start handed over a link"); }, 20'000),
            firstOutput.constData());
        // The deep-link service takes it once the app has started: the party is looked up.
        QVERIFY2(QTest::qWaitFor([&] { return firstSaid("share code: ABC"); }, 30'000), firstOutput.constData());
        QCOMPARE(backend.server().requestsTo(QStringLiteral("/party/info/ABC"), "GET").size(), 1);
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        if (!first.waitForFinished(10'000)) {
            first.kill();
            first.waitForFinished();
        }
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
