#pragma once

#include "packages/design_system/foundation/curves.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class AnimationController;

// What a view showed a moment ago, going while what replaced it comes, on the clock seam: the old
// view's picture lies over its host, under the host's later children, and removes itself when
// done. The new view fades in by its curve and the old one out by its own; without scaling the
// new view stays live under the picture, which is drawn so that the two mix as the two fades do.
// With scaling the incoming view is drawn through an effect, growing from the same point the old
// picture shrinks to.
class CallCrossFade : public QWidget {
    Q_OBJECT
public:
    struct Motion {
        qint64 durationMs = 350;
        Curve in = Curves::easeOutCubic;
        Curve out = Curves::easeInCubic;
        // What both lie on (a layout's backdrop); none: whatever the host shows beneath.
        std::optional<QColor> backdrop {};
    };

    // Over the whole of host (or of follow, a child of host, wherever it is).
    CallCrossFade(QPixmap before, Motion motion, QWidget* host, QWidget* follow = nullptr);
    // Over host, the picture where it was (in host's coordinates); it and incoming (a child of
    // host, shown above the picture) scale about the corner of host.
    CallCrossFade(QPixmap before, QRect beforeRect, Motion motion, QWidget* host, QWidget* incoming, Qt::Corner corner);

    // Where the fade stands, 0 to 1, and the opacities it gives the two views.
    double progress() const;
    double incomingOpacity() const;
    double outgoingOpacity() const;
    // The picture's share of what is seen where it lies, over the live view.
    double pictureOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class IncomingEffect;

    void begin();
    void finish();
    QRectF pictureRect() const;
    QPointF origin() const;

    QPixmap m_before;
    std::optional<QRect> m_beforeRect;
    Motion m_motion;
    QPointer<QWidget> m_follow;
    QPointer<QWidget> m_incoming;
    std::optional<Qt::Corner> m_corner;
    AnimationController* m_run;
};
