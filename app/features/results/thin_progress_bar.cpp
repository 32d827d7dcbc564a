/*
 * Paints a progress fraction as a filled pill over a track pill, with the fraction fixed at
 * construction.
 */
#include "app/features/results/thin_progress_bar.h"

#include <QPainter>

#include <algorithm>

// The clamp keeps the fill inside the track: 1.2 becomes 1.0 and -0.1 becomes 0.
ThinProgressBar::ThinProgressBar(double value, QColor fill, QColor track, QWidget* parent)
    : QWidget(parent)
    , m_value(std::clamp(value, 0.0, 1.0))
    , m_fill(std::move(fill))
    , m_track(std::move(track))
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThinProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Half the height, so the ends are full half circles: 2 for the 4 pixel bar.
    const double r = height() / 2.0;
    painter.setBrush(m_track);
    painter.drawRoundedRect(QRectF(rect()), r, r);
    if (m_value > 0) {
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(0, 0, width() * m_value, height()), r, r);
    }
}
