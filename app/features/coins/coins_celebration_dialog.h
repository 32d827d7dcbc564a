#pragma once

#include "app/features/coins/coins_sparkle_painter.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>

class AnimationController;
class RandomSource;

// The celebration of coins a promo code added: a pulsing coin among sparkles, the award counted
// up over 800 ms, the new balance and "Awesome!", which alone closes it.
class CoinsCelebrationDialog : public QWidget {
    Q_OBJECT
public:
    CoinsCelebrationDialog(double coinsAdded, double newBalance, std::unique_ptr<RandomSource> random = nullptr,
        QWidget* parent = nullptr);
    ~CoinsCelebrationDialog() override;

    // Shows the dialog over context's navigator (a 400 ms elastic entrance) and completes when
    // "Awesome!" closes it.
    static QCoro::Task<> show(QWidget* context, double coinsAdded, double newBalance);

    const double coinsAdded;
    const double newBalance;

    // "+" and the coins counted so far.
    QString countUpText() const;
    QString balanceText() const;
    const QList<SparkleParticle>& particles() const { return m_particles; }
    double sparkleProgress() const;
    double pulseScale() const;
    double glowOpacity() const;
    // Where "Awesome!" is.
    QRect awesomeButtonRect() const;
    // The entrance, 0 to 1 (1 when shown without one).
    void playEntrance();
    double entranceProgress() const;

    // A whole number without decimals, anything else with one (2.5).
    static QString formatCoins(double value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void close();

    QList<SparkleParticle> m_particles;
    AnimationController* m_pulseController;
    AnimationController* m_sparkleController;
    AnimationController* m_countUpController;
    AnimationController* m_entrance = nullptr;
};
