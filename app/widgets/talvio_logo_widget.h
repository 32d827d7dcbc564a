#pragma once

#include "app/core/design/tap_tracker.h"
#include "app/core/random/random_source.h"
#include "app/widgets/talvio_logo_cycle.h"
#include "app/widgets/talvio_logo_painter.h"
#include "packages/design_system/tokens/app_colors.h"

#include <QWidget>

#include <functional>
#include <memory>

class AnimationController;

// The animated brand logo. While animating, its ellipses turn two full turns per cycle, in
// cycles of random length, direction and easing; with the fast spin it turns once every 800 ms.
// It shrinks while pressed and bounces when tapped.
class TalvioLogoWidget : public QWidget {
    Q_OBJECT
public:
    TalvioLogoWidget(double size, bool animate = true, const QColor& primaryColor = argb(AppColors::white),
        const QColor& accentColor = argb(BrandColors::magenta), bool fastSpin = false, std::function<void()> onTap = {},
        std::unique_ptr<RandomSource> random = RandomSource::system(), QWidget* parent = nullptr);
    ~TalvioLogoWidget() override;

    double logoSize() const { return m_size; }
    bool animate() const { return m_animate; }
    void setAnimate(bool animate);
    bool fastSpin() const { return m_fastSpin; }
    void setFastSpin(bool fastSpin);
    void setOnTap(std::function<void()> onTap);
    void setColors(const QColor& primaryColor, const QColor& accentColor);

    // What the next frame draws.
    TalvioLogoPainter currentPainter() const;
    // Press scale × tap scale, about the centre.
    double scale() const;
    double pressScale() const;
    double tapScale() const;
    const TalvioLogoCycle& cycle() const { return m_cycle; }
    // The eased value of the current cycle, 0 to 1.
    double cycleValue() const;
    double cycleControllerValue() const;
    bool isCycleRunning() const;
    bool isFastSpinning() const;

    QSize sizeHint() const override;

    static constexpr qint64 kFastSpinMs = 800;
    static constexpr qint64 kPressMs = 100;
    static constexpr qint64 kTapMs = 350;
    static constexpr double kPressedScale = 0.92;
    static constexpr double kTapPeakScale = 1.08;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startAnimationCycle();
    void onAnimationStatus();

    double m_size;
    bool m_animate;
    QColor m_primaryColor;
    QColor m_accentColor;
    bool m_fastSpin;
    std::function<void()> m_onTap;
    std::unique_ptr<RandomSource> m_random;
    TalvioLogoCycle m_cycle;
    AnimationController* m_controller = nullptr;
    AnimationController* m_fastSpinController;
    AnimationController* m_pressController;
    AnimationController* m_tapController;
    TapTracker m_tap;
};
