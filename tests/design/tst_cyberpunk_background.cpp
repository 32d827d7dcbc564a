#include "app/widgets/cyberpunk_background.h"
#include "app/widgets/cyberpunk_background_painter.h"
#include "tests/support/virtual_clock.h"

#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

const QColor kPink = QColor::fromRgba(0xFFFF6B9D);
constexpr double kIntensity = 0.12;

QImage frame(double t, QSize size = QSize(400, 800))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CyberpunkBackgroundPainter(t, kPink, kIntensity).paint(painter, QSizeF(size));
    return image;
}

} // namespace

class TestCyberpunkBackground : public QObject {
    Q_OBJECT
private slots:
    void particlePlaces()
    {
        const QSizeF size(400, 800);
        // Particle 0 starts at the left edge, particle 1 at 47 % of the width, each ± 18.
        for (double t : { 0.0, 0.25, 0.5, 0.75 }) {
            const auto p0 = CyberpunkBackgroundPainter::particle(0, t, size, kIntensity);
            const auto p1 = CyberpunkBackgroundPainter::particle(1, t, size, kIntensity);
            QVERIFY(std::abs(p0.centre.x()) <= 18.0 + 1e-9);
            QVERIFY(std::abs(p1.centre.x() - 0.47 * 400) <= 18.0 + 1e-9);
        }
        // At t = 0 particle i is i/8 along its path: particle 4 half-way, at q(0.5) = 0.5 of the height.
        QCOMPARE(CyberpunkBackgroundPainter::particle(4, 0.0, size, kIntensity).centre.y(), 400.0);
        // p = 0.1 (particle 0 at t = 1/3): strength 0.12 × q(0.5) = 0.06.
        const auto faded = CyberpunkBackgroundPainter::particle(0, 1.0 / 3.0, size, kIntensity);
        QVERIFY(std::abs(faded.strength - 0.06) < 1e-9);
        QCOMPARE(faded.coreAlpha, 6);
        QCOMPARE(faded.glowAlpha, 2);
    }

    // The grid never passes an alpha of 3, the cores never 12, whatever the time.
    void everythingStaysFaint()
    {
        int gridMax = 0;
        int coreMax = 0;
        for (int step = 0; step <= 240; ++step) {
            const double t = step / 240.0;
            for (int k = 1; k <= 4; ++k)
                gridMax = std::max(gridMax, CyberpunkBackgroundPainter::gridAlpha(k, t, kIntensity));
            for (int i = 0; i < CyberpunkBackgroundPainter::kParticleCount; ++i)
                coreMax = std::max(
                    coreMax, CyberpunkBackgroundPainter::particle(i, t, QSizeF(400, 800), kIntensity).coreAlpha);
        }
        QCOMPARE(gridMax, 3);
        QCOMPARE(coreMax, 12);
        QCOMPARE(CyberpunkBackgroundPainter::gridAlpha(1, 0.75, kIntensity), 0);
        QVERIFY(std::abs(CyberpunkBackgroundPainter::glowAlpha(0.25, kIntensity) - 0.0144) < 1e-12);
    }

    // The frame drawn into an image: the faint glow peaks a third of the way down, the grid shows
    // on fifths at full breath, and nothing anywhere is stronger than a few steps of alpha.
    void frameRendersFaintly()
    {
        const QImage full = frame(0.25);
        int maxAlpha = 0;
        for (int y = 0; y < full.height(); ++y) {
            for (int x = 0; x < full.width(); ++x)
                maxAlpha = std::max(maxAlpha, qAlpha(full.pixel(x, y)));
        }
        QVERIFY2(maxAlpha <= 16, qPrintable(QString::number(maxAlpha)));
        // The glow's centre.
        QVERIFY(qAlpha(full.pixel(200, 266)) >= 3);
        QVERIFY(qAlpha(full.pixel(200, 266)) > qAlpha(full.pixel(200, 790)));
        // A grid line at x = 80 stands out from its neighbour at x = 90.
        QVERIFY(qAlpha(full.pixel(80, 700)) > qAlpha(full.pixel(90, 700)));
        // At t = 0.75 the breath is out: no glow and no grid.
        const QImage still = frame(0.75);
        QCOMPARE(qAlpha(still.pixel(200, 266)), 0);
        QCOMPARE(qAlpha(still.pixel(80, 700)), 0);
    }

    void repaintOnlyWhenTheTimeMoves()
    {
        const CyberpunkBackgroundPainter a(0.5, kPink, kIntensity);
        QVERIFY(!CyberpunkBackgroundPainter(0.5, kPink, kIntensity).shouldRepaint(a));
        QVERIFY(CyberpunkBackgroundPainter(0.5001, kPink, kIntensity).shouldRepaint(a));
    }

    // The view loops every 12 s for as long as it lives, and its loop dies with it.
    void loopsEveryTwelveSeconds()
    {
        VirtualClock clock;
        auto* background = new CyberpunkBackground;
        background->resize(300, 500);
        background->show();
        QCOMPARE(background->secondaryColor(), kPink);
        QCOMPARE(background->intensity(), kIntensity);
        clock.advance(3000);
        QVERIFY(std::abs(background->value() - 0.25) < 0.01);
        clock.advance(12000);
        QVERIFY(std::abs(background->value() - 0.25) < 0.01);
        // Hidden, it holds still and sets no timer; shown again it goes on from there.
        background->hide();
        const double held = background->value();
        clock.advance(5000);
        QCOMPARE(background->value(), held);
        QCOMPARE(clock.pendingCount(), 0);
        background->show();
        clock.advance(1200);
        QVERIFY(std::abs(background->value() - (held + 0.1)) < 0.01);
        delete background;
        clock.advance(100);
        QCOMPARE(clock.pendingCount(), 0);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestCyberpunkBackground)
#include "tst_cyberpunk_background.moc"
