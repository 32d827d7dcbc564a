#include "app/platform/plugin_registry.h"
#include "app/utils/user_cache.h"
#include "tests/support/temporary_path_provider.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// A cache of the user's that would grow with every download keeps to its limit by letting the
// files used least recently go first.
class TestUserCache : public QObject {
    Q_OBJECT

private:
    // A file of bytes in the cache "notes", used now.
    QString cached(const QString& name, int bytes)
    {
        const QString path = UserCache::folder(QStringLiteral("notes")) + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(bytes, 'n')) != bytes)
            return {};
        file.close();
        UserCache::markUsed(path);
        return path;
    }
    QStringList names() const
    {
        return QDir(UserCache::folder(QStringLiteral("notes"))).entryList(QDir::Files, QDir::Name);
    }

private slots:
    void theLeastRecentlyUsedGoFirst()
    {
        TestEnvironment environment;
        auto paths = std::make_unique<TemporaryPathProvider>();
        PluginRegistry::instance().registerPlugin(std::move(paths));
        VirtualClock clock;
        const QString a = cached(QStringLiteral("a.m4a"), 1000);
        clock.advance(60'000);
        const QString b = cached(QStringLiteral("b.m4a"), 1000);
        clock.advance(60'000);
        const QString c = cached(QStringLiteral("c.m4a"), 1000);
        clock.advance(60'000);
        // a is played again: b is now the one played longest ago.
        UserCache::markUsed(a);
        QCOMPARE(QFileInfo(a).lastModified(), clock.now());

        UserCache::trim(QStringLiteral("notes"), 3000);
        QCOMPARE(names(), QStringList({ "a.m4a", "b.m4a", "c.m4a" }));
        UserCache::trim(QStringLiteral("notes"), 2500);
        QCOMPARE(names(), QStringList({ "a.m4a", "c.m4a" }));
        // The file just fetched stays, even alone over the limit.
        UserCache::trim(QStringLiteral("notes"), 500, c);
        QCOMPARE(names(), QStringList({ "c.m4a" }));
    }
};

TALVIO_TEST_MAIN(TestUserCache)

#include "tst_user_cache.moc"
