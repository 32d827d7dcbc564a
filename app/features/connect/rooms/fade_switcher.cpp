/*
 * Switches pages at once and hides the jump under a still picture of the old page. The animation's
 * value lowers the picture's opacity until the veil is hidden and its pixmap freed.
 */
#include "app/features/connect/rooms/fade_switcher.h"

#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QPainter>

// The old page's picture over the stack while it fades out.
class FadeSwitcher::FadeVeil : public QWidget {
public:
    using QWidget::QWidget;
    QPixmap picture;
    double opacity = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (picture.isNull() || opacity <= 0)
            return;
        QPainter painter(this);
        painter.setOpacity(opacity);
        painter.drawPixmap(0, 0, picture);
    }
};

FadeSwitcher::FadeSwitcher(qint64 durationMs, QWidget* parent)
    : QStackedWidget(parent)
    , m_fade(new AnimationController(durationMs, this))
    , m_veil(new FadeVeil(this))
{
    // The veil covers the whole stack, so without this the new page would get no clicks until the
    // fade ended.
    m_veil->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_veil->hide();
    connect(m_fade, &AnimationController::valueChanged, this, [this](double value) {
        // Value 0 gives opacity 1 and value 1 gives 0, where the veil is put away.
        m_veil->opacity = 1.0 - Curves::easeOut.transform(value);
        m_veil->update();
        if (value >= 1.0) {
            m_veil->hide();
            m_veil->picture = QPixmap();
        }
    });
}

void FadeSwitcher::switchTo(QWidget* page)
{
    if (indexOf(page) < 0)
        addWidget(page);
    if (currentWidget() == page)
        return;
    QWidget* old = currentWidget();
    if (old && isVisible() && width() > 0 && height() > 0) {
        // The picture must be taken before the switch, while the old page is still the one laid
        // out and shown.
        m_veil->picture = old->grab();
        m_veil->opacity = 1.0;
        m_veil->setGeometry(rect());
        m_veil->show();
        m_veil->raise();
        setCurrentWidget(page);
        m_veil->raise();
        m_fade->forward(0.0);
        return;
    }
    setCurrentWidget(page);
}

bool FadeSwitcher::isFading() const
{
    return m_fade->isAnimating();
}
