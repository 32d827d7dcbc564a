/*
 * Drives one AnimationController and derives position, size, corner radius, colour and opacity
 * from its single eased progress, so they cannot drift apart. Constructing the widget is enough:
 * it shows itself, goes on top and starts the run. Completion schedules its deletion through the
 * event loop, so a kept pointer goes stale.
 */
#include "app/features/shell/shell_blob.h"

#include "app/features/shell/shell_style.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QPainter>

#include <algorithm>

ShellBlob::ShellBlob(QPointF from, QPointF to, bool towardProfile, QWidget* parent)
    : QWidget(parent)
    , m_from(from)
    , m_to(to)
    , m_towardProfile(towardProfile)
    , m_animation(new AnimationController(kDurationMs, this))
{
    setObjectName(QStringLiteral("shellBlob"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The parent must not be null, and its size is read only here.
    setGeometry(parent->rect());
    connect(m_animation, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_animation, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status == AnimationController::Status::completed)
            deleteLater();
    });
    show();
    raise();
    m_animation->forward(0.0);
}

double ShellBlob::progress() const
{
    return Curves::easeInOut.transform(m_animation->value());
}

void ShellBlob::paintEvent(QPaintEvent*)
{
    const ShellStyle style = ShellStyle::current();
    const double t = progress();
    const double w = m_towardProfile ? 80 + (44 - 80) * t : 44 + (80 - 44) * t;
    const double h = m_towardProfile ? 32 + (44 - 32) * t : 44 + (32 - 44) * t;
    // Runs between 14 for the pill and half the width for the circle: toward the profile, t = 1
    // gives w = 44 and radius 22.
    const double radius = 14 + (w / 2 - 14) * (m_towardProfile ? t : 1 - t);
    const QPointF centre = m_from + (m_to - m_from) * t;
    double opacity = 1.0;
    // At t = 0.04 the opacity is 0.5, and at t = 0.925 it is 0.5 again.
    if (t < 0.08)
        opacity = t / 0.08;
    else if (t > 0.85)
        opacity = (1 - t) / 0.15;
    opacity = std::clamp(opacity, 0.0, 1.0);
    const QColor& start = m_towardProfile ? style.blobFrom : style.blobTo;
    const QColor& end = m_towardProfile ? style.blobTo : style.blobFrom;
    QColor fill = QColor::fromRgbF(static_cast<float>(start.redF() + (end.redF() - start.redF()) * t),
        static_cast<float>(start.greenF() + (end.greenF() - start.greenF()) * t),
        static_cast<float>(start.blueF() + (end.blueF() - start.blueF()) * t), 0.9f);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.setPen(Qt::NoPen);
    const QRectF box(centre.x() - w / 2, centre.y() - h / 2, w, h);
    // The glow: the same colour at half opacity, spread 2 and softened over about 12.
    for (int ring = 6; ring >= 1; --ring) {
        QColor glow = fill;
        glow.setAlphaF(static_cast<float>(0.5 / 6));
        const double grow = 2 + ring * 2;
        painter.setBrush(glow);
        painter.drawRoundedRect(box.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
}
