/*
 * Fixes the numbers behind voice notes and pictures in a conversation: recorded levels, waveform
 * bars, times, transcript folding, content types and bubble sizes. The functions under test are
 * called with plain values, and the expected results mark the limits on either side. The waveform
 * cases follow a note from many samples to 30 stored bars and from there to the bars that fit a
 * bubble's width. Most tests are driven by rows from the _data function of the same name.
 */
#include "app/features/social/media/dm_media_rules.h"
#include "tests/support/test_registration.h"

#include <QTest>

using namespace DmMediaRules;

namespace {

// Gives n distinct rising values from 0 up to (n - 1) / n, so a bar taken from the wrong place
// shows up as a wrong value. The cast keeps the division from being done in integers, which would
// make every value 0.
QList<double> ramp(int n)
{
    QList<double> values;
    for (int i = 0; i < n; ++i)
        values << double(i) / n;
    return values;
}

} // namespace

class TestDmMediaRules : public QObject {
    Q_OBJECT

private slots:
    void waveformHasThirtyBars_data()
    {
        QTest::addColumn<QList<double>>("samples");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("no samples") << QList<double>() << QList<double>(30, 0.15);
        QList<double> twelve = ramp(12);
        // Fewer than 30 samples are kept as they are and filled up with 0.15. The first of the
        // twelve is 0.0 and stays so: the floor of 0.05 is not applied to a short recording.
        QTest::newRow("12 samples, padded") << twelve << twelve + QList<double>(18, 0.15);
        // 60 samples alternating silence and full scale: every bucket of two averages 0.5.
        QList<double> alternating;
        for (int i = 0; i < 60; ++i)
            alternating << (i % 2 == 0 ? 0.0 : 1.0);
        QTest::newRow("60 samples, bucket means") << alternating << QList<double>(30, 0.5);
        // 45 samples do not divide evenly into 30 bars. The result is still 30 bars, each lifted
        // from 0 to 0.05.
        QTest::newRow("silence is raised to the floor") << QList<double>(45, 0.0) << QList<double>(30, 0.05);
    }
    void waveformHasThirtyBars()
    {
        QFETCH(QList<double>, samples);
        QFETCH(QList<double>, expected);
        const QList<double> bars = downsampleWaveform(samples);
        QCOMPARE(bars.size(), 30);
        // qFuzzyCompare does not work when one value is 0, and the short recording has such a bar,
        // so 1 is added to both sides. On failure the message names the bar.
        for (int i = 0; i < 30; ++i)
            QVERIFY2(qFuzzyCompare(1 + bars[i], 1 + expected[i]), qPrintable(QString::number(i)));
    }

    // 31 samples: buckets of 31/30, the last bar the mean of the last two samples.
    void thirtyOneSamplesGiveBucketMeans()
    {
        // One sample more than there are bars is the smallest input that has to be averaged. The
        // last bucket starts at 29 * 31 / 30, about 29.97, so it takes in samples 29 and 30.
        const QList<double> samples = ramp(31);
        const QList<double> bars = downsampleWaveform(samples);
        QCOMPARE(bars.size(), 30);
        for (double bar : bars)
            QVERIFY(bar >= 0.05 && bar <= 1.0);
        QCOMPARE(bars.first(), 0.05); // sample 0 is silence, raised to the floor
        // With this ramp the mean is (29/31 + 30/31) / 2, about 0.95.
        QVERIFY(qFuzzyCompare(bars.last(), (samples[29] + samples[30]) / 2));
    }

    void levelsFromDbfs_data()
    {
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<double>("level");
        // The scale is linear in decibels over the 60 below full scale: -30 lies halfway and gives
        // 0.5. Values outside that range are held at 0 and 1.
        QTest::newRow("-60 dBFS is silence") << -60.0 << 0.0;
        QTest::newRow("below -60 stays silent") << -160.0 << 0.0;
        QTest::newRow("-30 dBFS") << -30.0 << 0.5;
        QTest::newRow("0 dBFS is full") << 0.0 << 1.0;
        QTest::newRow("above full scale") << 6.0 << 1.0;
    }
    void levelsFromDbfs()
    {
        QFETCH(double, dbfs);
        QFETCH(double, level);
        QCOMPARE(levelFromDbfs(dbfs), level);
    }

    void meterStaysWithinItsBounds_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<QList<double>>("firstThree");
        // Silence still draws bars of height 3, so the meter does not vanish.
        QTest::newRow("silence") << 0.0 << QList<double> { 3, 3, 3 };
        QTest::newRow("full") << 1.0 << QList<double> { 16, 20, 12 };
        // Each height is half of that in the full row, which shows that the bars keep their
        // proportions as the level changes.
        QTest::newRow("half") << 0.5 << QList<double> { 8, 10, 6 };
    }
    void meterStaysWithinItsBounds()
    {
        QFETCH(double, level);
        QFETCH(QList<double>, firstThree);
        // The limits are checked for each bar, the exact heights only for the first three, for
        // which the row has values.
        for (int i = 0; i < kMeterBars; ++i) {
            const double h = meterBarHeight(level, i);
            QVERIFY(h >= 3 && h <= 20);
            if (i < 3)
                QCOMPARE(h, firstThree[i]);
        }
    }

    void times_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << "0:00";
        QTest::newRow("59 s") << qint64(59'000) << "0:59";
        QTest::newRow("a minute") << qint64(60'000) << "1:00";
        QTest::newRow("65 s") << qint64(65'000) << "1:05";
        QTest::newRow("12.7 s is cut") << qint64(12'700) << "0:12";
        // A position slightly before the start must not produce a minus sign.
        QTest::newRow("never negative") << qint64(-400) << "0:00";
    }
    void times()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(formatDurationMs(ms), text);
        // formatDuration takes whole seconds, so it is compared only where the row has no fraction
        // and is not negative; 12'700 and -400 are left out.
        if (ms % 1000 == 0 && ms >= 0)
            QCOMPARE(formatDuration(int(ms / 1000)), text);
    }

    // One bar per 4 pixels, picked from the values, never averaged.
    void bubblePicksBars_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<double>>("expected");
        const QList<double> thirty = ramp(30);
        // The bars expected when half of them fit: indexes 0, 2, 4 up to 28.
        QList<double> everyOther;
        for (int i = 0; i < 15; ++i)
            everyOther << thirty[2 * i];
        // 200 pixels have room for 50 bars, but the 30 there are get neither repeated nor
        // stretched.
        QTest::newRow("room for all") << thirty << 200 << thirty;
        QTest::newRow("half the room") << thirty << 60 << everyOther;
        // 2 / 4 is 0 in whole numbers; the count is raised to 1 so that a very narrow bubble still
        // shows something.
        QTest::newRow("at least one bar") << thirty << 2 << QList<double> { thirty[0] };
        // 40 / 4 gives 10 bars, so every third value is taken, starting with the first.
        QTest::newRow("10 bars of 30") << thirty << 40
                                       << QList<double> { thirty[0], thirty[3], thirty[6], thirty[9], thirty[12],
                                              thirty[15], thirty[18], thirty[21], thirty[24], thirty[27] };
        QTest::newRow("no waveform draws low bars") << QList<double>() << 200 << QList<double>(30, 0.15);
    }
    void bubblePicksBars()
    {
        QFETCH(QList<double>, values);
        QFETCH(int, width);
        QFETCH(QList<double>, expected);
        QCOMPARE(pickBars(values, width), expected);
    }

    void barHeights()
    {
        // The height is 24 times the value, held between 3 and 24: 0.5 gives 12, 0 is raised to 3,
        // and 2 is treated like 1.
        QCOMPARE(bubbleBarHeight(0), 3.0);
        QCOMPARE(bubbleBarHeight(0.5), 12.0);
        QCOMPARE(bubbleBarHeight(2), 24.0);
    }

    void transcriptFoldsPastEightyCharacters()
    {
        QVERIFY(!transcriptFolds(QString(80, 'a')));
        QVERIFY(transcriptFolds(QString(81, 'a')));
        QVERIFY(!transcriptFolds(QString()));
    }

    void imageContentTypes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        // The extension is compared without regard to case.
        QTest::newRow("PNG in capitals") << "/tmp/Shot.PNG"
                                         << "image/png";
        QTest::newRow("gif") << "a.gif"
                             << "image/gif";
        QTest::newRow("webp") << "a.WebP"
                              << "image/webp";
        QTest::newRow("heic is sent as jpeg") << "/tmp/IMG_1.heic"
                                              << "image/jpeg";
        QTest::newRow("jpg") << "x.jpg"
                             << "image/jpeg";
        // The file is named "png" but has no dot, so the name must not pass for an extension; JPEG
        // is the fallback.
        QTest::newRow("no extension") << "/tmp/png"
                                      << "image/jpeg";
    }
    void imageContentTypes()
    {
        QFETCH(QString, path);
        QFETCH(QString, type);
        QCOMPARE(imageContentType(path), type);
    }

    // -1 stands for a size the payload does not have.
    void imageBubbleSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("size");
        // The width is fixed at 240 and the height follows the picture: 240 * 300 / 1200 is 60,
        // raised to 80.
        QTest::newRow("wide, held at 80") << 1200 << 300 << QSize(240, 80);
        // 240 * 1200 / 300 would be 960, which is cut to 360.
        QTest::newRow("tall, held at 360") << 300 << 1200 << QSize(240, 360);
        QTest::newRow("4:3") << 800 << 600 << QSize(240, 180);
        QTest::newRow("unknown") << -1 << -1 << QSize(240, 240);
        // Zero is a size that is present but useless: it cannot give a ratio, so the square for
        // unknown sizes is expected.
        QTest::newRow("undecoded 0 x 0") << 0 << 0 << QSize(240, 240);
        QTest::newRow("one side missing") << 500 << -1 << QSize(240, 240);
    }
    void imageBubbleSizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, size);
        // Only negative numbers become a missing value; 0 is passed on, so that the 0 x 0 row
        // tests more than the unknown one.
        const auto known = [](int v) { return v < 0 ? std::nullopt : std::optional<int>(v); };
        QCOMPARE(imageBubbleSize(known(width), known(height)), size);
    }
};

TALVIO_TEST_GUILESS_MAIN(TestDmMediaRules)
#include "tst_dm_media_rules.moc"
