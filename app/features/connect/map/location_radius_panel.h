#pragma once

#include "app/features/connect/map/location_map_picker_style.h"
#include "app/features/connect/map/radius_range_control.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QSlider;

// The picker's bottom sheet: "Search Radius" with the rounded radius, the slider from 1 to 15 or
// 50 miles, the "More" / "Less" control at its upper bound, and "Confirm Location".
class LocationRadiusPanel : public QWidget {
    Q_OBJECT
public:
    explicit LocationRadiusPanel(const LocationMapPickerStyle& style, QWidget* parent = nullptr);

    // Shows a radius on a slider that runs to maximum.
    void showRadius(double radiusMiles, double maximum, const QString& radiusText);

    QSlider* slider() const { return m_slider; }
    RadiusRangeControl* rangeToggle() const { return m_toggle; }
    QAbstractButton* confirmButton() const { return m_confirm; }
    QString radiusText() const;
    // The upper bound beside the toggle ("15 mi"); the toggle's own text is rangeToggle()'s.
    QString upperBoundText() const;

signals:
    void radiusChosen(double radiusMiles);
    void rangeToggled();
    void confirmed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LocationMapPickerStyle m_style;
    QLabel* m_radius;
    QSlider* m_slider;
    QLabel* m_lower;
    RadiusRangeControl* m_toggle;
    QAbstractButton* m_confirm;
    bool m_showing = false;
};
