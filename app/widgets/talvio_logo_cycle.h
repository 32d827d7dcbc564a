#pragma once

#include "packages/design_system/foundation/curves.h"

#include <QtGlobal>

class RandomSource;

// The logo's turning cycles: each cycle has a random length, direction and easing, and glides the
// ellipses' height towards a new factor. Every eighth and fifth cycle follows fixed rules so the
// motion keeps a rhythm; the rest is chance.
class TalvioLogoCycle {
public:
    explicit TalvioLogoCycle(RandomSource& random);

    // Draws the first cycle: direction, duration and curve.
    void start();
    // A cycle has ended: counts it and draws the next one, reversing at times.
    void completeCycle();

    int direction() const { return m_direction; }
    const Curve& curve() const { return m_curve; }
    // The length of the current cycle, stretched when it reversed.
    qint64 duration() const { return m_duration; }
    int cycleCount() const { return m_cycleCount; }
    qint64 lastDuration() const { return m_lastDuration; }
    bool lastReversed() const { return m_lastReversed; }
    double previousWidthFactor() const { return m_previousWidthFactor; }
    double targetWidthFactor() const { return m_targetWidthFactor; }
    int completedTurns() const { return m_completedTurns; }

    // 2000 and 1800 times the golden ratio.
    static constexpr qint64 kGoldenDuration = 3236;
    static constexpr qint64 kShortGoldenDuration = 2912;
    static constexpr double kReversalStretch = 1.15;

private:
    qint64 getRandomDuration();
    Curve getRandomCurve();
    double getEllipseWidthFactor();
    bool decideReversal();

    RandomSource& m_random;
    int m_direction = 1;
    Curve m_curve = Curves::easeInOutCubic;
    qint64 m_duration = 3000;
    int m_cycleCount = 0;
    qint64 m_lastDuration = 3000;
    bool m_lastReversed = false;
    double m_previousWidthFactor = 1.0;
    double m_targetWidthFactor = 1.0;
    int m_completedTurns = 0;
};
