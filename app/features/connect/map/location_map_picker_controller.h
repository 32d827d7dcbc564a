#pragma once

#include "app/features/connect/map/place_geocoder.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ClockTimer;

// What the location map picker knows and does, without its widgets: the chosen point (always
// the map's centre), the radius, the place name with its lookup after a move ends, the place
// search, and the way to the device's position.
class LocationMapPickerController : public QObject {
    Q_OBJECT
public:
    static constexpr double kDefaultLatitude = 37.7749;
    static constexpr double kDefaultLongitude = -122.4194;
    static constexpr double kMinRadius = 1;
    static constexpr double kNarrowMaxRadius = 15;
    static constexpr double kWideMaxRadius = 50;
    static constexpr qint64 kMoveEndDelayMs = 100;
    static constexpr qint64 kSearchDelayMs = 500;
    static constexpr qint64 kSnackBarMs = 4000;
    static constexpr auto kUnknownLocation = "Unknown location";

    LocationMapPickerController(std::optional<double> initialLatitude, std::optional<double> initialLongitude,
        double initialRadiusMiles, QObject* parent = nullptr);
    ~LocationMapPickerController() override;

    // The map's zoom that shows a radius.
    static double zoomForRadius(double radiusMiles);

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    double radiusMiles() const { return m_radiusMiles; }
    const QString& placeName() const { return m_placeName; }
    bool isLookingUp() const { return m_lookingUp; }
    bool isMoving() const { return m_moving; }
    bool isWideRange() const { return m_wideRange; }
    double sliderMaximum() const { return m_wideRange ? kWideMaxRadius : kNarrowMaxRadius; }
    std::optional<QPointF> devicePosition() const { return m_device; }
    bool isLocating() const { return m_locating; }
    bool isSearchMode() const { return m_searchMode; }
    bool isSearching() const { return m_searching; }
    const QList<SearchResult>& searchResults() const { return m_results; }
    // The radius pill: "10 miles", also "1 miles".
    QString radiusText() const;

    // Looks the starting point up and reads the device's position without asking for access.
    void start();

    void onMapMoved(double latitude, double longitude);
    void onMapMoveEnded(double latitude, double longitude);
    // The slider's value, within the slider's range.
    void setRadius(double radiusMiles);
    void toggleWideRange();

    void enterSearchMode();
    void leaveSearchMode();
    // Each change of the search text restarts the search's delay; submitting searches at once.
    void onSearchTextChanged(const QString& text);
    void submitSearch(const QString& text);
    void clearSearch();
    // A found place becomes the chosen point; search mode ends.
    void chooseResult(int index);

    QCoro::Task<> goToMyLocation();
    // Stands with a known device position, asking nothing (previews).
    void showDevicePreview(const QPointF& latitudeLongitude);
    QCoro::Task<> lookUpPlace();
    QCoro::Task<> searchPlaces(QString text);

signals:
    void changed();
    // The map is to show the point at zoom.
    void cameraRequested(double latitude, double longitude, double zoom);
    void snackBar(const QString& message, qint64 durationMs);

private:
    QCoro::Task<> readDevicePosition();

    double m_latitude;
    double m_longitude;
    double m_radiusMiles;
    QString m_placeName;
    bool m_lookingUp = false;
    bool m_moving = false;
    bool m_wideRange;
    std::optional<QPointF> m_device;
    bool m_locating = false;
    bool m_searchMode = false;
    bool m_searching = false;
    QList<SearchResult> m_results;
    QString m_pendingSearch;
    ClockTimer* m_moveEndTimer;
    ClockTimer* m_searchTimer;
};
