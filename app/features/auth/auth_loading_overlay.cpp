/*
 * Dims what lies beneath it and keeps mouse presses from passing on to its parent; setLevel stores
 * the strength and paintEvent applies it, while the spinner does not fade with it.
 */
#include "app/features/auth/auth_loading_overlay.h"

#include "app/features/auth/auth_style.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

AuthLoadingOverlay::AuthLoadingOverlay(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("authLoadingOverlay"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new CircularProgressIndicator(argb(AuthStyle::onPage)), 0, Qt::AlignCenter);
}

void AuthLoadingOverlay::setLevel(double level)
{
    m_level = level;
    update();
}

void AuthLoadingOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor scrim = argb(AuthStyle::loadingScrim);
    // The scrim's alpha is 128, so level 0.5 gives 64. The level is not clamped and must stay
    // within 0 to 1.
    scrim.setAlpha(static_cast<int>(scrim.alpha() * m_level));
    painter.fillRect(rect(), scrim);
}

void AuthLoadingOverlay::mousePressEvent(QMouseEvent* event)
{
    // An ignored press would travel on to the parent widget.
    event->accept();
}

void AuthLoadingOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}
