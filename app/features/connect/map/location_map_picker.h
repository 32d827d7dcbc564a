#pragma once

#include "app/features/connect/map/location_map_picker_style.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class GlyphButton;
class LocationMapPickerController;
class LocationRadiusPanel;
class MapPinOverlay;
class MapTileLoader;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SlippyMapView;

// The full screen on which the user sets the centre and radius of local matching: a map dragged
// under a fixed pin, the device's position on request, a radius in miles, and "Confirm Location",
// which hands the point, its place name and the radius to onResult and closes the screen. The
// back arrow closes it without a result.
class LocationMapPicker : public QWidget {
    Q_OBJECT
public:
    using ResultCallback
        = std::function<void(double latitude, double longitude, const QString& placeName, double radiusMiles)>;

    LocationMapPicker(std::optional<double> initialLatitude, std::optional<double> initialLongitude,
        double initialRadiusMiles, ResultCallback onResult, QWidget* parent = nullptr);
    ~LocationMapPicker() override;

    // The creation arguments; onResult is called once, on confirmation.
    const std::optional<double> initialLatitude;
    const std::optional<double> initialLongitude;
    const double initialRadiusMiles;
    const ResultCallback onResult;

    LocationMapPickerController* controller() const { return m_controller; }
    SlippyMapView* map() const { return m_map; }
    MapTileLoader* tileLoader() const { return m_loader; }
    LocationRadiusPanel* panel() const { return m_panel; }
    GlyphButton* myLocationButton() const { return m_myLocation; }
    GlyphButton* backButton() const { return m_back; }
    GlyphButton* searchButton() const { return m_searchButton; }
    QLineEdit* searchField() const { return m_field; }
    // The place line as shown (placeholder included), and whether the results card is shown.
    QString placeLineText() const;
    bool isResultsCardShown() const;
    bool isAreaBubbleShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void layOut();
    void rebuildResults();
    void confirm();
    void close();
    void showSnackBar(const QString& message, qint64 durationMs);

    LocationMapPickerStyle m_style;
    LocationMapPickerController* m_controller;
    bool m_started = false;
    bool m_closed = false;
    MapTileLoader* m_loader;
    SlippyMapView* m_map;
    QWidget* m_bar;
    GlyphButton* m_back;
    QLabel* m_placeLine;
    QLineEdit* m_field;
    GlyphButton* m_clear;
    GlyphButton* m_searchButton;
    QWidget* m_results;
    QVBoxLayout* m_resultsLayout;
    QLabel* m_hint;
    MapPinOverlay* m_pin;
    GlyphButton* m_myLocation;
    QWidget* m_locatingSpinner;
    LocationRadiusPanel* m_panel;
};
