/*
 * Checks the colour, placement and painting of the two background glows at chosen times of day.
 * Each test sets up a VirtualClock first; the glows take the time from it without being handed it,
 * so it has to stay alive while they are asked for or painted.
 */
#include "app/core/design/radial_glow.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QImage>
#include <QPainter>
#include <QTest>

// The profile pages' background glow follows the palette's clock, glow by glow.
class TestRadialGlow : public QObject {
    Q_OBJECT

private slots:
    void opacitiesFollowTheClock_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("topRightAlpha");
        QTest::addColumn<int>("bottomLeftAlpha");
        // The rows stand on both sides of each switch: the stronger night values hold from 20:00
        // up to, but not including, 07:00.
        QTest::newRow("19:59") << QTime(19, 59) << 20 << 15;
        QTest::newRow("20:00") << QTime(20, 0) << 36 << 26;
        QTest::newRow("06:59") << QTime(6, 59) << 36 << 26;
        QTest::newRow("07:00") << QTime(7, 0) << 20 << 15;
    }
    void opacitiesFollowTheClock()
    {
        QFETCH(QTime, time);
        VirtualClock clock(QDateTime(QDate(2026, 1, 15), time));
        const QList<RadialGlow::Glow> glows = RadialGlow::glows();
        QCOMPARE(glows.size(), 2);
        QTEST(glows[0].colour.alpha(), "topRightAlpha");
        QTEST(glows[1].colour.alpha(), "bottomLeftAlpha");
        // The base colours do not change with the hour; only the alpha does.
        QCOMPARE(glows[0].colour.rgb(), QColor(0xB8, 0x20, 0x5B).rgb());
        QCOMPARE(glows[1].colour.rgb(), QColor(0x8B, 0x15, 0x45).rgb());
    }

    void formsPlaceTheLowerGlow()
    {
        VirtualClock clock;
        QCOMPARE(RadialGlow::glows(RadialGlow::Form::standard)[1].centre, QPointF(-0.7, 0.8));
        QCOMPARE(RadialGlow::glows(RadialGlow::Form::standard)[1].radius, 1.2);
        QCOMPARE(RadialGlow::glows(RadialGlow::Form::compact)[1].centre, QPointF(-0.7, 0.7));
        QCOMPARE(RadialGlow::glows(RadialGlow::Form::compact)[1].radius, 1.0);
    }

    void paintsRoundGlowsAndNothingOnAnEmptyArea()
    {
        VirtualClock clock(QDateTime(QDate(2026, 1, 15), QTime(22, 0)));
        QImage empty(1, 1, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        {
            QPainter painter(&empty);
            RadialGlow::paint(painter, QSizeF(0, 0));
            // One side of zero is enough to make the area empty, even with a height of 300.
            RadialGlow::paint(painter, QSizeF(0, 300));
        }
        QCOMPARE(empty.pixel(0, 0), QColor(Qt::transparent).rgba());

        // A wide area: the radius follows the height, so far to the left of the upper glow's
        // centre nothing of it remains.
        QImage wide(1000, 100, QImage::Format_ARGB32_Premultiplied);
        wide.fill(Qt::transparent);
        {
            QPainter painter(&wide);
            RadialGlow::paint(painter, wide.size());
        }
        // The two pixels lie 399 apart, almost four times the height of 100. A radius taken from
        // the width would reach the second one.
        QVERIFY(qAlpha(wide.pixel(899, 0)) > 0);
        QCOMPARE(qAlpha(wide.pixel(500, 0)), 0);
    }
};

TALVIO_TEST_MAIN(TestRadialGlow)
#include "tst_radial_glow.moc"
