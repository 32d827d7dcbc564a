#pragma once

#include "packages/design_system/foundation/material_icons.h"

#include <QWidget>

class AnimationController;

// Fills the call's screen while the call is joined: a pulsing emblem with two rings growing out of
// it around a headset (audio-only) or camera badge, what is happening, and a running bar. It fades
// in when first shown; its animations end with it.
class VideoConnectingTransition : public QWidget {
    Q_OBJECT
public:
    explicit VideoConnectingTransition(bool isAudioOnly, QWidget* parent = nullptr);
    ~VideoConnectingTransition() override;

    QString title() const;
    static QString subtitle();
    MaterialIcon badgeIcon() const;
    // The view's opacity as it fades in, 0 to 1.
    double opacity() const;
    // The glowing disc's size relative to its own.
    double pulseScale() const;
    // The two rings' widths, the leading ring first.
    QList<double> ringSizes() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintEmblem(QPainter& painter, const QPointF& centre) const;
    void paintProgress(QPainter& painter, const QRectF& track) const;

    bool m_isAudioOnly;
    AnimationController* m_pulse;
    AnimationController* m_rings;
    AnimationController* m_progress;
    AnimationController* m_fadeIn;
};
