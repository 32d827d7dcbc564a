/*
 * Checks the texts and counts shown during a search: elapsed time, a rounded wait, the estimated
 * wait and the number of people searching or chatting. Each test calls a formatting function with
 * plain values from a table, without a server, clock or screen, and the rows sit on both sides of
 * the limits where the wording changes.
 */
#include "app/features/connect/searching_texts.h"
#include "tests/support/test_registration.h"

#include <QTest>

using namespace SearchingTexts;

namespace {

// The source defaults to "history"; one row passes "default" to show that the source alone can
// silence an estimate.
WaitEstimateInfo estimate(qint64 p50, qint64 p75, const char* confidence, const char* source = "history")
{
    WaitEstimateInfo info;
    info.p50Seconds = p50;
    info.p75Seconds = p75;
    info.confidence = QString::fromLatin1(confidence);
    info.estimateSource = QString::fromLatin1(source);
    return info;
}

} // namespace

// Registers the optional types with Qt's meta-type system, so that they can be columns of a test
// table. It has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<WaitEstimateInfo>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestSearchingTexts : public QObject {
    Q_OBJECT
private slots:
    // Minutes do not turn into hours, so 3600 s reads "60m 0s", and the seconds are written even
    // when they are 0.
    void elapsedTime_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0s";
        QTest::newRow("59") << 59 << "59s";
        QTest::newRow("60") << 60 << "1m 0s";
        QTest::newRow("65") << 65 << "1m 5s";
        QTest::newRow("3600") << 3600 << "60m 0s";
    }
    void elapsedTime()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatElapsedTime(seconds), text);
    }

    // Below a minute the wait goes to the nearest 5 s, but not under 5 or over 55: 12 gives 10, 13
    // gives 15, and 58 stays at 55. Minutes round at the half, 149 to 2 and 150 to 3, yet 90 is
    // still "1 min".
    void waitInWords_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "5s";
        QTest::newRow("12") << qint64(12) << "10s";
        QTest::newRow("13") << qint64(13) << "15s";
        QTest::newRow("58") << qint64(58) << "55s";
        QTest::newRow("90") << qint64(90) << "1 min";
        QTest::newRow("149") << qint64(149) << "2 min";
        QTest::newRow("150") << qint64(150) << "3 min";
    }
    void waitInWords()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(humanizeWaitSeconds(seconds), text);
    }

    void estimatedWait_data()
    {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<std::optional<WaitEstimateInfo>>("info");
        QTest::addColumn<bool>("hasWaitData");
        QTest::addColumn<qint64>("estimated");
        QTest::addColumn<QString>("text"); // empty: no chip
        const auto none = std::optional<WaitEstimateInfo>();
        const QString early = QStringLiteral("Most matches happen in ~10–15s");
        // Up to 11 s the general text wins over any estimate. From 12 s the estimate counts, and
        // it goes before the plain figure of 40; 30 and 32 both round to 30s, so one value is
        // shown and no range.
        QTest::newRow("11 s, estimate present")
            << 11 << std::optional(estimate(30, 32, "high")) << true << qint64(40) << early;
        QTest::newRow("12 s, estimate applies")
            << 12 << std::optional(estimate(30, 32, "high")) << true << qint64(40) << "~30s wait";
        QTest::newRow("range") << 20 << std::optional(estimate(40, 90, "medium")) << true << qint64(0)
                               << "~40s–1 min wait";
        // With low confidence no figure is given: 61 s brings the warning, 60 s nothing, and a
        // default source nothing even at 300 s.
        QTest::newRow("low, above a minute")
            << 20 << std::optional(estimate(61, 90, "low")) << true << qint64(0) << "Taking longer than usual";
        QTest::newRow("low, a minute") << 20 << std::optional(estimate(60, 90, "low")) << true << qint64(0) << "";
        QTest::newRow("default and low") << 20 << std::optional(estimate(300, 400, "low", "default")) << true
                                         << qint64(0) << "";
        // The figure of 30 is ignored until a status has delivered wait data.
        QTest::newRow("before the first status") << 12 << none << false << qint64(30) << "";
        QTest::newRow("figure 0") << 20 << none << true << qint64(0) << "";
        QTest::newRow("figure 59") << 20 << none << true << qint64(59) << "~55s wait";
        QTest::newRow("figure 119") << 20 << none << true << qint64(119) << "~1 min wait";
        QTest::newRow("figure 150") << 20 << none << true << qint64(150) << "~3 min wait";
    }
    void estimatedWait()
    {
        QFETCH(int, elapsed);
        QFETCH(std::optional<WaitEstimateInfo>, info);
        QFETCH(bool, hasWaitData);
        QFETCH(qint64, estimated);
        QFETCH(QString, text);
        const std::optional<QString> shown = formatEstimatedWait({ .waitTimeSeconds = elapsed,
            .waitEstimate = info,
            .hasWaitData = hasWaitData,
            .estimatedWaitSeconds = estimated });
        // A missing text is compared as an empty one.
        QCOMPARE(shown.value_or(QString()), text);
    }

    void liveCounts_data()
    {
        QTest::addColumn<std::optional<qint64>>("queue");
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::addColumn<qint64>("searching");
        const auto none = std::optional<qint64>();
        QTest::newRow("queue first") << std::optional<qint64>(4) << std::optional<qint64>(12) << qint64(4);
        // A present 0 is an answer and must not fall back to the total of 12.
        QTest::newRow("a present 0 counts") << std::optional<qint64>(0) << std::optional<qint64>(12) << qint64(0);
        QTest::newRow("total without queue") << none << std::optional<qint64>(12) << qint64(12);
        QTest::newRow("neither") << none << none << qint64(0);
    }
    void liveCounts()
    {
        QFETCH(std::optional<qint64>, queue);
        QFETCH(std::optional<qint64>, total);
        QFETCH(qint64, searching);
        QCOMPARE(searchingCount(queue, total), searching);
        QCOMPARE(chattingCount(std::nullopt), qint64(0));
        QCOMPARE(chattingCount(7), qint64(7));
    }
};

TALVIO_TEST_GUILESS_MAIN(TestSearchingTexts)
#include "tst_searching_texts.moc"
