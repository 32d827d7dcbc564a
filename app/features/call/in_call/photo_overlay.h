#pragma once

#include <QWidget>

class PhotoFeature;

// What the room draws over its call view from the photo feature: the countdown veil with its
// number, the white flash, and the result pill ("Photo saved!" or "Photo not saved"). It lets
// every mouse event through to the call beneath.
class PhotoOverlay : public QWidget {
    Q_OBJECT
public:
    explicit PhotoOverlay(const PhotoFeature& feature, QWidget* parent = nullptr);

    // Redraws from the feature; the room calls it on each of the feature's state changes.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PhotoFeature& m_feature;
};
