#pragma once

#include "app/models/clip_item.h"

#include <QImage>
#include <QRectF>
#include <QWidget>

class CircularProgressIndicator;
class ClipPlayerController;
class ClipPlayerOverlay;

// A full page that plays one clip of a past call in a loop on black: the thumbnail with a spinner
// while it loads, the video at its own aspect ratio, and controls that a tap shows and hides.
class ClipPlayerScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClipPlayerScreen(ClipItem clip, QWidget* parent = nullptr);
    ~ClipPlayerScreen() override;

    ClipPlayerController* controller() const { return m_controller; }
    const ClipItem clip;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void close();

    ClipPlayerController* m_controller;
    ClipPlayerOverlay* m_overlay;
    CircularProgressIndicator* m_spinner;
    QWidget* m_video = nullptr;
    QImage m_thumbnail;
};

// The controls over the clip: the top bar with its close button, the play/pause button, the
// caption panel, and the error view. A tap elsewhere shows or hides the controls.
class ClipPlayerOverlay : public QWidget {
    Q_OBJECT
public:
    ClipPlayerOverlay(ClipPlayerController* controller, QWidget* parent);

    QRectF closeButtonRect() const;
    QRectF playPauseRect() const;
    QRectF goBackRect() const;

signals:
    void closeTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ClipPlayerController* m_controller;
};
