#pragma once

#include "app/features/connect/map/location_map_picker_style.h"

#include <QWidget>

class AnimationController;
class CircularProgressIndicator;

// The fixed pin over the map's centre, with the "Finding area..." bubble just below it while the
// map moves or the place is looked up. Lets every touch through to the map.
class MapPinOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPinSize = 44;

    explicit MapPinOverlay(const LocationMapPickerStyle& style, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBubbleShown() const;
    // Places itself so the pin's tip is at point (the map's centre, in the parent's pixels).
    void placeTipAt(const QPoint& point);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LocationMapPickerStyle m_style;
    bool m_busy = false;
    AnimationController* m_fade;
    CircularProgressIndicator* m_spinner;
};
