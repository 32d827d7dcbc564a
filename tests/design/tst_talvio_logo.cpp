#include "app/core/random/random_source.h"
#include "app/widgets/talvio_logo_cycle.h"
#include "app/widgets/talvio_logo_painter.h"
#include "app/widgets/talvio_logo_widget.h"
#include "tests/support/virtual_clock.h"

#include <QPainter>
#include <QTest>

#include <cmath>
#include <deque>
#include <numbers>
#include <variant>

namespace {

// Hands out a written sequence of draws and notes any draw of the wrong kind or past the end.
class ScriptedRandom final : public RandomSource {
public:
    using Draw = std::variant<double, int, bool>;
    explicit ScriptedRandom(std::initializer_list<Draw> draws)
        : m_draws(draws)
    {
    }
    void add(std::initializer_list<Draw> draws) { m_draws.insert(m_draws.end(), draws); }

    double nextDouble() override { return take<double>(0.5); }
    int nextInt(int max) override
    {
        const int value = take<int>(0);
        if (value < 0 || value >= max)
            m_fault = QStringLiteral("integer %1 out of range %2").arg(value).arg(max);
        return value;
    }
    bool nextBool() override { return take<bool>(true); }

    bool exhausted() const { return m_draws.empty(); }
    QString fault() const { return m_fault; }

private:
    template <class T> T take(T fallback)
    {
        if (m_draws.empty()) {
            m_fault = QStringLiteral("ran out of draws");
            return fallback;
        }
        const Draw draw = m_draws.front();
        m_draws.pop_front();
        if (!std::holds_alternative<T>(draw)) {
            m_fault = QStringLiteral("a draw of another kind was due");
            return fallback;
        }
        return std::get<T>(draw);
    }

    std::deque<Draw> m_draws;
    QString m_fault;
};

constexpr double kTolerance = 1e-9;

bool isOneOf(const Curve& curve, std::initializer_list<Curve> options)
{
    for (const Curve& c : options) {
        if (c == curve)
            return true;
    }
    return false;
}

} // namespace

class TestTalvioLogo : public QObject {
    Q_OBJECT
private slots:
    // Cycle 0 counts as a multiple of 8: the golden 3236 ms and a strong curve.
    void firstCycleIsGolden()
    {
        ScriptedRandom random { false, 0.7, 42, 1 };
        TalvioLogoCycle cycle(random);
        cycle.start();
        QVERIFY2(random.fault().isEmpty(), qPrintable(random.fault()));
        QVERIFY(random.exhausted());
        QCOMPARE(cycle.direction(), -1);
        QCOMPARE(cycle.duration(), 3236);
        QCOMPARE(cycle.lastDuration(), 3236);
        QCOMPARE(cycle.curve(), Curves::easeInOutQuart);
        QCOMPARE(cycle.previousWidthFactor(), 1.0);
        QCOMPARE(cycle.targetWidthFactor(), 1.0);
    }

    // A written path through the chance rules: a short cycle, then a reversal that draws a
    // longer one after it and stretches it by 1.15.
    void reversalAfterAShortCycle()
    {
        ScriptedRandom random { true, 0.5, 10, 0 };
        TalvioLogoCycle cycle(random);
        cycle.start();
        QCOMPARE(cycle.curve(), Curves::easeInOutCubic);

        // Cycle 1: no reversal (0.9 ≥ 0.45); k = 85: 2200 + 100; curve k = 95: quart; width k = 50.
        random.add({ 0.9, 0.5, 85, 100, 95, 50, 0.5 });
        cycle.completeCycle();
        QVERIFY2(random.fault().isEmpty(), qPrintable(random.fault()));
        QVERIFY(random.exhausted());
        QCOMPARE(cycle.cycleCount(), 1);
        QCOMPARE(cycle.direction(), 1);
        QCOMPARE(cycle.completedTurns(), 1);
        QVERIFY(!cycle.lastReversed());
        QCOMPARE(cycle.duration(), 2300);
        QCOMPARE(cycle.curve(), Curves::easeInOutQuart);
        QVERIFY(std::abs(cycle.targetWidthFactor() - 1.0) < kTolerance);

        // Cycle 2: reversal (0.1 < 0.45); r = 0.1 after a cycle under 2800: 3200 + 500, then the
        // reversal's curve (ease-in-out quad) and stretch; width k = 95: 1.01 + 0.04 × 0.5.
        random.add({ 0.1, 0.1, 10, 500, 1, 95, 0.5 });
        cycle.completeCycle();
        QVERIFY2(random.fault().isEmpty(), qPrintable(random.fault()));
        QVERIFY(random.exhausted());
        QCOMPARE(cycle.cycleCount(), 2);
        QCOMPARE(cycle.completedTurns(), 2);
        QCOMPARE(cycle.direction(), -1);
        QVERIFY(cycle.lastReversed());
        QCOMPARE(cycle.lastDuration(), 3700);
        QCOMPARE(cycle.duration(), 4255);
        QCOMPARE(cycle.curve(), Curves::easeInOutQuad);
        QVERIFY(std::abs(cycle.previousWidthFactor() - 1.0) < kTolerance);
        QVERIFY(std::abs(cycle.targetWidthFactor() - 1.03) < kTolerance);

        // Cycle 3 (a multiple of 3): reversal chance 0.25, so 0.3 keeps the direction; a long
        // cycle after a long one is not forced short: k = 60 gives 3500 + 900.
        random.add({ 0.3, 0.1, 60, 900, 60, 1, 60, 0.5 });
        cycle.completeCycle();
        QVERIFY2(random.fault().isEmpty(), qPrintable(random.fault()));
        QCOMPARE(cycle.direction(), -1);
        QCOMPARE(cycle.completedTurns(), 1);
        QCOMPARE(cycle.duration(), 4400);
        QCOMPARE(cycle.curve(), Curves::easeOutQuad);
        QVERIFY(std::abs(cycle.targetWidthFactor() - (0.99 + 0.01)) < kTolerance);
    }

    // Whatever chance decides, cycle 5 runs 2912 ms before any stretch with the width factor
    // 0.96, and every eighth cycle reverses, runs 3721 ms and draws a factor in [0.9, 1.05).
    void rhythmOfTheFifthAndEighthCycles()
    {
        for (quint32 seed = 1; seed <= 40; ++seed) {
            std::unique_ptr<RandomSource> random = RandomSource::seeded(seed);
            TalvioLogoCycle cycle(*random);
            cycle.start();
            for (int n = 1; n <= 24; ++n) {
                const int before = cycle.direction();
                cycle.completeCycle();
                QCOMPARE(cycle.cycleCount(), n);
                if (n % 8 == 0) {
                    QVERIFY(cycle.lastReversed());
                    QCOMPARE(cycle.direction(), -before);
                    QCOMPARE(cycle.lastDuration(), 3236);
                    QCOMPARE(cycle.duration(), 3721);
                    QVERIFY(isOneOf(
                        cycle.curve(), { Curves::easeInOutSine, Curves::easeInOutQuad, Curves::easeInOutCubic }));
                    QVERIFY(cycle.targetWidthFactor() >= 0.9 && cycle.targetWidthFactor() < 1.05);
                } else if (n % 5 == 0) {
                    QCOMPARE(cycle.lastDuration(), 2912);
                    QCOMPARE(cycle.duration(), cycle.lastReversed() ? 3349 : 2912);
                    QCOMPARE(cycle.targetWidthFactor(), 0.96);
                    if (!cycle.lastReversed())
                        QCOMPARE(cycle.curve(), Curves::easeInOutSine);
                } else {
                    QVERIFY(cycle.duration() >= 2200 && cycle.duration() <= std::llround(4499 * 1.15));
                    QVERIFY(cycle.targetWidthFactor() >= 0.95 && cycle.targetWidthFactor() < 1.05);
                }
            }
        }
    }

    // The painter's frame: white disc and dot, magenta ellipses along θ, clear outside the disc.
    void painterDrawsTheMark()
    {
        const TalvioLogoPainter still(Qt::white, QColor::fromRgba(0xFFB8205B), 0.5, 1, 1.0, 0.0, false);
        QVERIFY(std::abs(still.angle() - std::numbers::pi) < kTolerance);
        QVERIFY(std::abs(still.ellipseHeightUnits() - 200.0) < 1e-6);
        QImage image(512, 512, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        still.paint(painter, QSizeF(512, 512));
        painter.end();
        const QPoint c(256, 256);
        QCOMPARE(image.pixelColor(c), QColor(Qt::white)); // the dot
        QCOMPARE(image.pixelColor(c + QPoint(100, 0)), QColor::fromRgba(0xFFB8205B)); // along θ = π
        QCOMPARE(image.pixelColor(c + QPoint(0, 100)), QColor::fromRgba(0xFFB8205B)); // and across
        QCOMPARE(image.pixelColor(c + QPoint(140, 140)), QColor(Qt::white)); // the disc between them
        QCOMPARE(image.pixelColor(c + QPoint(0, 250)).alpha(), 0); // outside the disc

        // Turned by an eighth: the ellipses now lie on the diagonals.
        const TalvioLogoPainter turned(Qt::white, Qt::black, 0.0, 1, 1.0, 0.125, false);
        image.fill(Qt::transparent);
        QPainter p2(&image);
        turned.paint(p2, QSizeF(512, 512));
        p2.end();
        QCOMPARE(image.pixelColor(c + QPoint(100, 100)), QColor(Qt::black));
        QCOMPARE(image.pixelColor(c + QPoint(150, 0)), QColor(Qt::white));
    }

    void painterRepaintTest()
    {
        const TalvioLogoPainter base(Qt::white, Qt::black, 0.5, 1, 1.0, 0.25, false);
        auto with = [&](double progress, int direction, double width, double rotation, bool fast, QColor accent) {
            return TalvioLogoPainter(Qt::white, accent, progress, direction, width, rotation, fast);
        };
        QVERIFY(!with(0.50005, 1, 1.0, 0.25, false, Qt::black).shouldRepaint(base));
        QVERIFY(with(0.5002, 1, 1.0, 0.25, false, Qt::black).shouldRepaint(base));
        QVERIFY(with(0.5, 1, 1.0002, 0.25, false, Qt::black).shouldRepaint(base));
        QVERIFY(with(0.5, 1, 1.0, 0.2502, false, Qt::black).shouldRepaint(base));
        QVERIFY(with(0.5, -1, 1.0, 0.25, false, Qt::black).shouldRepaint(base));
        QVERIFY(with(0.5, 1, 1.0, 0.25, true, Qt::black).shouldRepaint(base));
        QVERIFY(with(0.5, 1, 1.0, 0.25, false, Qt::red).shouldRepaint(base));
        // The primary colour alone does not ask for a new frame.
        QVERIFY(!TalvioLogoPainter(Qt::red, Qt::black, 0.5, 1, 1.0, 0.25, false).shouldRepaint(base));
    }

    // Without animation or fast spin the logo is the still mark and sets no timer, yet it still
    // shrinks while pressed and bounces when tapped.
    void stillLogoShrinksAndBounces()
    {
        VirtualClock clock;
        int taps = 0;
        TalvioLogoWidget logo(
            120, false, Qt::white, QColor::fromRgba(0xFFB8205B), false, [&] { ++taps; }, RandomSource::seeded(1));
        logo.show();
        QCOMPARE(logo.size(), QSize(120, 120));
        QCOMPARE(logo.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(clock.pendingCount(), 0);
        const TalvioLogoPainter frame = logo.currentPainter();
        QCOMPARE(frame.progress(), 0.5);
        QCOMPARE(frame.rotation(), 0.0);
        QCOMPARE(frame.widthFactor(), 1.0);
        QVERIFY(std::abs(frame.angle() - std::numbers::pi) < kTolerance);

        QTest::mousePress(&logo, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        clock.advance(50);
        QVERIFY(logo.scale() < 1.0 && logo.scale() > 0.92);
        clock.advance(70);
        QVERIFY(std::abs(logo.scale() - 0.92) < 1e-6);
        QTest::mouseRelease(&logo, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        QCOMPARE(taps, 1);
        clock.advance(120);
        QVERIFY(logo.tapScale() > 1.0);
        clock.advance(300);
        QCOMPARE(logo.scale(), 1.0);
        QCOMPARE(clock.pendingCount(), 0);

        // Released away from the mark: a cancelled press, no tap.
        QTest::mousePress(&logo, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        QTest::mouseRelease(&logo, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        clock.advance(400);
        QCOMPARE(taps, 1);
        QCOMPARE(logo.scale(), 1.0);
    }

    // Each cycle turns the mark two turns in its direction and the next picks up where it ended.
    void cyclesFollowOneAnother()
    {
        VirtualClock clock;
        TalvioLogoWidget logo(200, true, Qt::white, QColor::fromRgba(0xFFB8205B), false, {}, RandomSource::seeded(5));
        logo.show();
        QVERIFY(logo.isCycleRunning());
        const int direction = logo.cycle().direction();
        QCOMPARE(logo.cycle().duration(), 3236);
        clock.advance(3200);
        const double nearEnd = logo.currentPainter().angle();
        QCOMPARE(logo.cycle().cycleCount(), 0);
        clock.advance(60);
        QCOMPARE(logo.cycle().cycleCount(), 1);
        QCOMPARE(logo.cycle().completedTurns(), direction);
        QVERIFY(logo.isCycleRunning());
        const double afterStart = logo.currentPainter().angle();
        // Both ends of the seam lie within a few degrees of a whole turn from each other.
        const double drift = std::remainder(afterStart - nearEnd, 2 * std::numbers::pi);
        QVERIFY2(std::abs(drift) < 0.2, qPrintable(QString::number(drift)));
    }

    // Turned off mid-cycle it shows the still mark at once; turned on, the same cycle restarts.
    void animateOffAndOnAgain()
    {
        VirtualClock clock;
        TalvioLogoWidget logo(80, true, Qt::white, QColor::fromRgba(0xFFB8205B), false, {}, RandomSource::seeded(9));
        logo.show();
        clock.advance(1000);
        const qint64 duration = logo.cycle().duration();
        const Curve curve = logo.cycle().curve();
        logo.setAnimate(false);
        QVERIFY(!logo.isCycleRunning());
        QCOMPARE(logo.currentPainter().progress(), 0.5);
        QCOMPARE(logo.currentPainter().widthFactor(), 1.0);
        clock.advance(10000);
        QCOMPARE(logo.cycle().cycleCount(), 0);
        logo.setAnimate(true);
        QCOMPARE(logo.cycleControllerValue(), 0.0);
        QCOMPARE(logo.cycle().duration(), duration);
        QCOMPARE(logo.cycle().curve(), curve);
        clock.advance(duration + 20);
        QCOMPARE(logo.cycle().cycleCount(), 1);
    }

    // One clockwise turn per 800 ms while the fast spin is on; off, it stops and rewinds.
    void fastSpin()
    {
        VirtualClock clock;
        TalvioLogoWidget logo(200, true, Qt::white, QColor::fromRgba(0xFFB8205B), false, {}, RandomSource::seeded(2));
        logo.show();
        logo.setFastSpin(true);
        clock.advance(400);
        TalvioLogoPainter frame = logo.currentPainter();
        QVERIFY(frame.fastSpin());
        QCOMPARE(frame.direction(), 1);
        QVERIFY(std::abs(frame.rotation() - 0.5) < 0.03);
        QVERIFY(std::abs(frame.angle() - std::numbers::pi) < 0.2);
        clock.advance(800);
        QVERIFY(std::abs(logo.currentPainter().rotation() - 0.5) < 0.03);
        // The slow cycle carries on underneath.
        QVERIFY(logo.isCycleRunning());
        QVERIFY(logo.cycleControllerValue() > 0.3);
        logo.setFastSpin(false);
        QVERIFY(!logo.isFastSpinning());
        QVERIFY(!logo.currentPainter().fastSpin());

        // Created spinning, it spins from the start.
        TalvioLogoWidget spinning(200, true, Qt::white, Qt::black, true, {}, RandomSource::seeded(2));
        clock.advance(200);
        QVERIFY(spinning.isFastSpinning());
        QVERIFY(std::abs(spinning.currentPainter().rotation() - 0.25) < 0.03);
    }

    // Out of sight the logo holds its cycle and sets no timer; back in sight it carries on.
    void hiddenLogoHoldsStill()
    {
        VirtualClock clock;
        QWidget screen;
        auto* logo = new TalvioLogoWidget(60, true, Qt::white, Qt::black, true, {}, RandomSource::seeded(4), &screen);
        screen.show();
        clock.advance(500);
        screen.hide();
        const double cycle = logo->cycleControllerValue();
        const double spin = logo->currentPainter().rotation();
        clock.advance(10000);
        QCOMPARE(clock.pendingCount(), 0);
        QCOMPARE(logo->cycleControllerValue(), cycle);
        QCOMPARE(logo->currentPainter().rotation(), spin);
        screen.show();
        QVERIFY(logo->isCycleRunning());
        QVERIFY(logo->isFastSpinning());
        clock.advance(200);
        QVERIFY(logo->cycleControllerValue() > cycle);
    }

    // The same seed, the same motion.
    void seededLogosMoveAlike()
    {
        VirtualClock clock;
        TalvioLogoWidget a(60, true, Qt::white, Qt::black, false, {}, RandomSource::seeded(77));
        TalvioLogoWidget b(60, true, Qt::white, Qt::black, false, {}, RandomSource::seeded(77));
        for (int i = 0; i < 6; ++i) {
            clock.advance(1700);
            QCOMPARE(a.cycle().cycleCount(), b.cycle().cycleCount());
            QCOMPARE(a.cycle().duration(), b.cycle().duration());
            QCOMPARE(a.currentPainter().angle(), b.currentPainter().angle());
        }
        QVERIFY(a.cycle().cycleCount() >= 2);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestTalvioLogo)
#include "tst_talvio_logo.moc"
