#pragma once

#include <QPixmap>
#include <QStackedWidget>

class AnimationController;

// A stack of pages that cross-fades to the page shown: the last picture of the old page fades
// out over the new one, on the clock seam.
class FadeSwitcher : public QStackedWidget {
    Q_OBJECT
public:
    explicit FadeSwitcher(qint64 durationMs, QWidget* parent = nullptr);

    void switchTo(QWidget* page);
    bool isFading() const;

private:
    class FadeVeil;

    AnimationController* m_fade;
    FadeVeil* m_veil;
};
