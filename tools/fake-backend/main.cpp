// The local fake backend: serves the app's routes on 127.0.0.1 for running Talvio by hand.
//   talvio-fake-backend [--port N]

#include "build_config.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QCoreApplication>
#include <QTextStream>

#include <optional>

namespace {

constexpr auto kUsage = "usage: talvio-fake-backend [--port N]";

// The port the arguments name (the default without any); none when they hold anything else, so a
// mistyped option never starts a backend on a port nobody asked for.
std::optional<quint16> portFrom(const QStringList& args)
{
    if (args.isEmpty())
        return quint16(TALVIO_FAKE_BACKEND_PORT);
    if (args.size() != 2 || args.first() != QLatin1String("--port"))
        return std::nullopt;
    bool ok = false;
    const uint port = args.at(1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<quint16> port = portFrom(app.arguments().mid(1));
    if (!port) {
        QTextStream(stderr) << kUsage << '\n';
        return 2;
    }

    FakeBackend backend;
    QTextStream out(stdout);
    if (!backend.listen(*port)) {
        QTextStream(stderr) << "talvio-fake-backend: cannot listen on 127.0.0.1:" << *port << '\n';
        return 1;
    }
    QObject::connect(&backend.server(), &FakeHttpServer::requestReceived, &app, [&out](const RecordedRequest& r) {
        out << r.method << ' ' << r.path << '\n';
        out.flush();
    });
    out << "talvio-fake-backend listening on " << backend.baseUrl().toString() << '\n';
    out << "demo account: " << CognitoArea::kDemoEmail << " / " << CognitoArea::kDemoPassword
        << " (sign-up and reset codes are printed below)\n";
    out.flush();
    return app.exec();
}
