#pragma once

#include <QWidget>

class AnimationController;

// The highlight that flies between the messages tab and the avatar when the profile page opens
// or closes: it grows from a pill into a circle at the avatar (magenta into white) or back, fades
// in at the start and out at the end, and lets every click through. It deletes itself when done.
class ShellBlob : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kDurationMs = 320;

    // from and to in the coordinates of parent, which the blob covers.
    ShellBlob(QPointF from, QPointF to, bool towardProfile, QWidget* parent);

    double progress() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF m_from;
    QPointF m_to;
    bool m_towardProfile;
    AnimationController* m_animation;
};
