#include "app/utils/iso_date_time.h"

#include <QTest>

class TestIsoDateTime : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Helsinki");
        tzset();
    }

    // Text read and written back keeps its microseconds and its zone designator.
    void roundTrips()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        const auto parsed = IsoDateTime::parse(text);
        QVERIFY(parsed);
        QCOMPARE(parsed->toString(), written);
    }
    void roundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("offset, microseconds") << "2024-01-02T03:04:05.123456+05:30"
                                              << "2024-01-02T03:04:05.123456+05:30";
        QTest::newRow("UTC, milliseconds") << "2024-01-02T03:04:05.120Z"
                                           << "2024-01-02T03:04:05.120Z";
        QTest::newRow("negative offset") << "2024-06-30T23:59:59.000001-08:00"
                                         << "2024-06-30T23:59:59.000001-08:00";
        QTest::newRow("local, no fraction") << "2024-01-02T03:04:05"
                                            << "2024-01-02T03:04:05.000";
        QTest::newRow("basic form") << "20240102T030405Z"
                                    << "2024-01-02T03:04:05.000Z";
        QTest::newRow("space and comma") << "2024-01-02 03:04:05,5Z"
                                         << "2024-01-02T03:04:05.500Z";
        QTest::newRow("nanoseconds dropped") << "2024-01-02T03:04:05.123456789Z"
                                             << "2024-01-02T03:04:05.123456Z";
        QTest::newRow("date only") << "2024-02-29"
                                   << "2024-02-29T00:00:00.000";
        QTest::newRow("offset without colon") << "2024-01-02T03:04:05+0530"
                                              << "2024-01-02T03:04:05.000+05:30";
        QTest::newRow("zero offset is UTC") << "2024-01-02T03:04:05+00:00"
                                            << "2024-01-02T03:04:05.000Z";
        QTest::newRow("end of day") << "2024-01-02T24:00:00Z"
                                    << "2024-01-03T00:00:00.000Z";
        QTest::newRow("six-digit year") << "+200000-01-01T00:00:00Z"
                                        << "+200000-01-01T00:00:00.000Z";
        QTest::newRow("far in the past") << "-200000-01-01T00:00:00Z"
                                         << "-200000-01-01T00:00:00.000Z";
    }

    void rejectsWhatIsNotATime()
    {
        QFETCH(QString, text);
        QVERIFY(!IsoDateTime::parse(text));
    }
    void rejectsWhatIsNotATime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "yesterday";
        QTest::newRow("February 29 of a common year") << "2023-02-29T00:00:00Z";
        QTest::newRow("month 13") << "2024-13-01";
        QTest::newRow("hour 25") << "2024-01-01T25:00:00";
        QTest::newRow("trailing text") << "2024-01-01T00:00:00Zjunk";
        // Beyond what microseconds since 1970 can count: no time, not a date in another millennium.
        QTest::newRow("year 300000") << "+300000-01-01T00:00:00Z";
        QTest::newRow("year -300000") << "-300000-01-01T00:00:00Z";
        QTest::newRow("year 999999") << "+999999-12-31T23:59:59.999999Z";
    }

    void instantsCompareAcrossZones()
    {
        const auto a = IsoDateTime::parse("2024-01-02T08:34:05.000001+05:30");
        const auto b = IsoDateTime::parse("2024-01-02T03:04:05.000001Z");
        QVERIFY(a && b);
        QCOMPARE(*a, *b);
        QCOMPARE(a->microsecondsSinceEpoch(), b->microsecondsSinceEpoch());
        QCOMPARE(a->microsecondRemainder(), 1);
        QCOMPARE(a->toUtc().toString(), QString("2024-01-02T03:04:05.000001Z"));
        QVERIFY(*IsoDateTime::parse("2024-01-02T03:04:05.000002Z") > *b);
        QCOMPARE(a->toDateTime().offsetFromUtc(), 5 * 3600 + 30 * 60);
        // Local time of Helsinki in winter is two hours ahead of UTC.
        QCOMPARE(b->toLocalTime().toString(), QString("2024-01-02T05:04:05.000001"));
    }

    void instantsBeforeTheEpochKeepTheirFraction()
    {
        const auto t = IsoDateTime::parse("1969-12-31T23:59:59.999999Z");
        QVERIFY(t);
        QCOMPARE(t->microsecondsSinceEpoch(), qint64(-1));
        QCOMPARE(t->toString(), QString("1969-12-31T23:59:59.999999Z"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestIsoDateTime)
#include "tst_iso_date_time.moc"
