#pragma once

#include "app/features/connect/map/location_map_picker_style.h"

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
    QAbstractButton* rangeToggle() const { return m_toggle; }
    QAbstractButton* confirmButton() const { return m_confirm; }
    QString radiusText() const;
    QString toggleText() const;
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
    QAbstractButton* m_toggle;
    QAbstractButton* m_confirm;
    bool m_showing = false;
};
