#pragma once

#include "packages/core/clock/clock.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"
#include "tests/support/virtual_clock.h"

#include "packages/core/clock/clock_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <functional>

// Turns the loop (and the gallery's clock) until done, for at most limitMs (two seconds unless told).
inline void galleryPumpUntil(const std::function<bool()>& done, qint64 limitMs = 2000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    auto* clock = dynamic_cast<VirtualClock*>(&Clock::instance());
    while (!done() && elapsed.elapsed() < limitMs) {
        if (clock)
            clock->advance(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The main window's size when the program first opens.
inline constexpr QSize kGalleryWindow(480, 860);

// Scrolls root's first scroll area to its end atMs into the render, as a person reading the page
// to its end would (cards below the fold are drawn as they come into view).
inline void galleryScrollToEnd(QWidget* root, qint64 atMs)
{
    ClockTimer::singleShot(atMs, root, [root] {
        if (auto* area = root->findChild<QScrollArea*>()) {
            QScrollBar* bar = area->verticalScrollBar();
            // Step by step, as a wheel would.
            while (bar->value() < bar->maximum()) {
                bar->setValue(bar->value() + 120);
                QCoreApplication::processEvents();
            }
        }
    });
}

// Stands in for a camera picture: a dim room with a head and shoulders.
class GalleryCameraPicture : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient room(0, 0, 0, height());
        room.setColorAt(0, argb(AppColors::slate));
        room.setColorAt(1, argb(AppColors::charcoal));
        painter.fillRect(rect(), room);
        painter.setPen(Qt::NoPen);
        painter.setBrush(argb(AppColors::silver));
        // Sized by the shorter side, so a wide picture keeps the person whole.
        const double w = width();
        const double h = height();
        const double s = std::min(w, h);
        painter.drawEllipse(QPointF(w / 2, h * 0.42), s * 0.2, s * 0.24);
        painter.drawRoundedRect(QRectF(w / 2 - s * 0.32, h * 0.7, s * 0.64, h * 0.4), s * 0.2, s * 0.2);
    }
};
