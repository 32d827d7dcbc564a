// Renders named screens with fixture data into PNG files, so they can be looked at without a
// display. Usage:
//   talvio-gallery --list
//   talvio-gallery NAME OUT.png [--dark] [--size WxH]
//   talvio-gallery --all OUTDIR          (every screen, light and dark)
//   talvio-gallery --all OUTDIR --shard I/N   (the I-th of N equal shares of the screens, 1-based)

#include "app/core/design/app_fonts.h"
#include "app/core/design/app_theme.h"
#include "app/widgets/network_image_loader.h"
#include "tests/gallery/gallery_registry.h"
#include "tests/support/network_guard.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>
#include <QWidget>

namespace {

// Time of day decides the theme: noon is light, nine in the evening is dark.
QDateTime themeTime(bool dark)
{
    return QDateTime(QDate(2026, 1, 15), dark ? QTime(21, 0) : QTime(12, 0));
}

bool renderOne(const GalleryRegistry::Entry& entry, const QString& outPath, bool dark, QSize size)
{
    VirtualClock clock(themeTime(dark));
    clock.setDrawsEveryFrame(true);
    // The offscreen pointer rests near the top-left corner; park it away so nothing is hovered.
    QCursor::setPos(-1000, -1000);
    std::unique_ptr<QWidget> widget(entry.create());
    widget->resize(size.isValid() ? size : entry.size);
    widget->show();
    clock.advance(3000); // let entrance animations settle
    QCoreApplication::processEvents();
    // The pictures the first paint asked for, decoded and painted. The clock stands still
    // meanwhile: the downloads' time-out runs on it, and a busy machine draws the photos slowly.
    QElapsedTimer waited;
    waited.start();
    while (NetworkImageLoader::instance().isBusy() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    const bool ok = widget->grab().save(outPath);
    QTextStream(stdout) << (ok ? "wrote " : "FAILED ") << outPath << '\n';
    return ok;
}

// Screens reach no server but the gallery's own (tests/support/network_guard.h).
bool guarded()
{
    const QStringList refused = NetworkGuard::violations();
    if (!refused.isEmpty())
        QTextStream(stderr) << "network guard: the screens tried to reach " << refused.join(QStringLiteral(", "))
                            << '\n';
    return refused.isEmpty();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnvironment environment;
    AppFonts::load();
    // The gallery shows screens in the app's theme, as the app would.
    AppTheme::apply();
    const GalleryRegistry& registry = GalleryRegistry::instance();

    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    if (args.isEmpty() || args.first() == QLatin1String("--list")) {
        for (const QString& name : registry.names())
            out << name << '\n';
        return 0;
    }
    if (args.first() == QLatin1String("--all")) {
        const QString dir = args.value(1, QStringLiteral("gallery"));
        int shard = 1;
        int shards = 1;
        const qsizetype shardAt = args.indexOf(QStringLiteral("--shard"));
        if (shardAt > 0) {
            const QStringList parts = args.value(shardAt + 1).split(QLatin1Char('/'));
            shard = parts.value(0).toInt();
            shards = parts.value(1).toInt();
            if (parts.size() != 2 || shards < 1 || shard < 1 || shard > shards) {
                QTextStream(stderr) << "--shard wants I/N with 1 <= I <= N\n";
                return 2;
            }
        }
        QDir().mkpath(dir);
        bool ok = true;
        const QStringList names = registry.names();
        // Every N-th screen from the I-th on: neighbours in the sorted list (one area's screens,
        // often alike in cost) fall into different shares.
        for (qsizetype i = shard - 1; i < names.size(); i += shards) {
            const QString& name = names[i];
            const auto* entry = registry.find(name);
            ok &= renderOne(*entry, dir + QLatin1Char('/') + name + QStringLiteral("-light.png"), false, {});
            ok &= renderOne(*entry, dir + QLatin1Char('/') + name + QStringLiteral("-dark.png"), true, {});
        }
        return ok && guarded() ? 0 : 1;
    }
    const auto* entry = registry.find(args.value(0));
    if (!entry || args.size() < 2) {
        QTextStream(stderr) << "unknown screen or missing output; try --list\n";
        return 2;
    }
    QSize size;
    const qsizetype sizeAt = args.indexOf(QStringLiteral("--size"));
    if (sizeAt > 0) {
        const QStringList wh = args.value(sizeAt + 1).split(QLatin1Char('x'));
        size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
    }
    return renderOne(*entry, args.value(1), args.contains(QStringLiteral("--dark")), size) && guarded() ? 0 : 1;
}
