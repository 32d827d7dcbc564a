/*
 * Runs AppModule<PhoneNumberEngine> over lists of candidate paths, some real, some absent, some
 * corrupt, and checks the engine, the error text and the log after the first get(). Each row
 * builds its own AppModule and starts it unloaded. The corrupt candidate has to be on disk before
 * the rows run, so initTestCase writes it into a temporary directory that lives as long as the
 * test object.
 */
#include "app/utils/app_module.h"
#include "app/utils/phone_number_engine.h"
#include "tests/support/log_capture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The phone-number module is found beside the App library and loaded on the first use; a missing
// or broken one leaves the App without phone numbers and says why, once.
class TestPhoneNumberModule : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // value(0) gives an empty path when the list is empty, where indexing would assert.
    QString installed() const { return AppModuleLoader::besideApp(PhoneNumberEngine::kModuleFile).value(0); }
    // The subdirectory is not created, so this path cannot exist.
    QString missing() const { return m_dir.filePath(QStringLiteral("missing/talvio-phone-numbers.so")); }
    QString notAPlugin() const { return m_dir.filePath(QStringLiteral("talvio-phone-numbers.so")); }

private slots:
    void initTestCase()
    {
        // Nothing this program links brings the library in: only the module does.
        QFile maps(QStringLiteral("/proc/self/maps"));
        // This has to come before the rows: once one of them has loaded the module, its libraries
        // may stay mapped in this process.
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("libphonenumber"));
        QVERIFY(m_dir.isValid());
        QFile file(notAPlugin());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text reaches the disk when the local QFile closes at the end of this function,
        // before a row tries to load it.
        file.write("not a shared library");
    }

    void loading()
    {
        QFETCH(QStringList, candidates);
        QFETCH(bool, loads);
        QFETCH(QStringList, reasonNames);
        AppModule<PhoneNumberEngine> module(candidates);
        QVERIFY(!module.isLoaded());
        QVERIFY(module.error().isEmpty());
        LogCapture log;
        PhoneNumberEngine* engine = module.get();
        QCOMPARE(engine != nullptr, loads);
        QCOMPARE(module.isLoaded(), loads);
        // With two bad candidates the error has to name both paths, not just the last one tried.
        for (const QString& name : std::as_const(reasonNames))
            QVERIFY2(module.error().contains(name), qPrintable(module.error()));
        if (loads) {
            // A success leaves no error, even when an earlier candidate in the list was missing.
            QVERIFY(module.error().isEmpty());
            QCOMPARE(engine->countryCode(QStringLiteral("US")), 1);
            QCOMPARE(engine->countryCode(QStringLiteral("XX")), 0);
            // The national leading 0 is dropped and the country code put in front: 020 7946 0958
            // becomes +44 20 7946 0958, without spaces.
            QCOMPARE(
                engine->e164(QStringLiteral("020 7946 0958"), QStringLiteral("GB")), QStringLiteral("+442079460958"));
            QVERIFY(engine->e164(QStringLiteral("12"), QStringLiteral("US")).isEmpty());
            QCOMPARE(engine->formatAsYouType(QStringLiteral("4155550123"), QStringLiteral("US")),
                QStringLiteral("(415) 555-0123"));
            QVERIFY(engine->regions().contains(QStringLiteral("FI")));
        } else {
            // One line for the whole list, even when two candidates failed.
            QCOMPARE(log.linesStartingWith(QStringLiteral("[PhoneNumbers] Unavailable")).size(), 1);
        }
        // Tried once: a second ask neither loads again nor logs again.
        log.clear();
        QCOMPARE(module.get(), engine);
        QVERIFY(log.linesStartingWith(QStringLiteral("[PhoneNumbers]")).isEmpty());
    }
    void loading_data()
    {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QStringList>("reasonNames");
        QTest::newRow("beside the App library") << QStringList { installed() } << true << QStringList {};
        QTest::newRow("after a missing one") << QStringList { missing(), installed() } << true << QStringList {};
        QTest::newRow("missing") << QStringList { missing() } << false << QStringList { missing() };
        QTest::newRow("not a library") << QStringList { notAPlugin() } << false << QStringList { notAPlugin() };
        QTest::newRow("neither") << QStringList { missing(), notAPlugin() } << false
                                 << QStringList { missing(), notAPlugin() };
        // With no path to name, the error has to say so in words.
        QTest::newRow("none") << QStringList {} << false << QStringList { QStringLiteral("no module") };
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestPhoneNumberModule)
#include "tst_phone_number_module.moc"
