/*
 * Keeps the state of the location picker (centre, radius, place name, search and device position)
 * and emits changed when it alters. Map moves and typed text pass through two single-shot timers,
 * so a burst of input leads to one lookup or search after it settles. The geocoder and location
 * calls are coroutines that set a busy flag, emit changed, wait and then store the outcome.
 * Because the controller may be destroyed during a wait, they check a QPointer before touching
 * members again.
 */
#include "app/features/connect/map/location_map_picker_controller.h"

#include "app/platform/location_plugin.h"
#include "app/platform/plugin_registry.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

bool isDenied(LocationPermission permission)
{
    return permission == LocationPermission::denied || permission == LocationPermission::deniedForever;
}

QString locationErrorText(const std::exception& error)
{
    // A PlatformException carries a code beside its message, and both go into the log text; other
    // exceptions give their what().
    if (const auto* platform = dynamic_cast<const PlatformException*>(&error))
        return QStringLiteral("PlatformException(%1, %2)").arg(platform->code(), platform->message());
    return QString::fromUtf8(error.what());
}

} // namespace

// A radius that is not finite becomes 10, since std::clamp would let NaN through. A radius above
// the narrow maximum opens the picker in the wide range, so it is not cut down at the start.
LocationMapPickerController::LocationMapPickerController(std::optional<double> initialLatitude,
    std::optional<double> initialLongitude, double initialRadiusMiles, QObject* parent)
    : QObject(parent)
    , m_latitude(initialLatitude.value_or(kDefaultLatitude))
    , m_longitude(initialLongitude.value_or(kDefaultLongitude))
    , m_radiusMiles(
          std::clamp(std::isfinite(initialRadiusMiles) ? initialRadiusMiles : 10.0, kMinRadius, kWideMaxRadius))
    , m_wideRange(m_radiusMiles > kNarrowMaxRadius)
    , m_moveEndTimer(new ClockTimer(this))
    , m_searchTimer(new ClockTimer(this))
{
    m_moveEndTimer->setSingleShot(true);
    m_moveEndTimer->setInterval(kMoveEndDelayMs);
    connect(m_moveEndTimer, &ClockTimer::timeout, this, [this] { lookUpPlace(); });
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &ClockTimer::timeout, this, [this] { searchPlaces(m_pendingSearch); });
}

LocationMapPickerController::~LocationMapPickerController() = default;

// Larger radii get a lower zoom, so more of the map shows. The limits are inclusive: 10 miles
// gives 11.5, while 10.5 miles already gives 11.
double LocationMapPickerController::zoomForRadius(double radiusMiles)
{
    if (radiusMiles <= 3)
        return 13;
    if (radiusMiles <= 5)
        return 12.5;
    if (radiusMiles <= 10)
        return 11.5;
    if (radiusMiles <= 15)
        return 11;
    if (radiusMiles <= 25)
        return 10.5;
    if (radiusMiles <= 35)
        return 10;
    return 9.5;
}

// Rounds for display alone; 12.4 reads "12 miles" while m_radiusMiles keeps its fraction.
QString LocationMapPickerController::radiusText() const
{
    return QStringLiteral("%1 miles").arg(qRound64(m_radiusMiles));
}

// Neither call is awaited, so the place name and the device position arrive independently, in
// either order.
void LocationMapPickerController::start()
{
    lookUpPlace();
    readDevicePosition();
}

// Reads the position quietly at the start: it does not ask for permission, shows no message on
// failure and leaves the chosen centre alone. goToMyLocation() is the variant that does all three.
QCoro::Task<> LocationMapPickerController::readDevicePosition()
{
    QPointer<LocationMapPickerController> self(this);
    try {
        LocationPlugin& location
            = PluginRegistry::instance().require<LocationPlugin>(QStringLiteral("checkPermission"));
        const LocationPermission permission = co_await location.checkPermission();
        if (!self || isDenied(permission))
            co_return;
        const GeoPosition position = co_await location.currentPosition();
        if (!self)
            co_return;
        // The point holds latitude in x and longitude in y, the same order as in
        // showDevicePreview().
        m_device = QPointF(position.latitude, position.longitude);
        emit changed();
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Could not get device location: ") + locationErrorText(error);
    }
}

void LocationMapPickerController::showDevicePreview(const QPointF& latitudeLongitude)
{
    m_device = latitudeLongitude;
    emit changed();
}

void LocationMapPickerController::onMapMoved(double latitude, double longitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
    m_moving = true;
    emit changed();
}

void LocationMapPickerController::onMapMoveEnded(double latitude, double longitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
    m_moving = false;
    emit changed();
    // Restarting the delay at each end of a move means that several short drags in a row cause one
    // place lookup, after the last.
    m_moveEndTimer->stop();
    m_moveEndTimer->start();
}

void LocationMapPickerController::setRadius(double radiusMiles)
{
    const double radius = std::clamp(radiusMiles, kMinRadius, sliderMaximum());
    // An unchanged radius emits nothing, so it causes no further render.
    if (radius == m_radiusMiles)
        return;
    m_radiusMiles = radius;
    emit changed();
}

void LocationMapPickerController::toggleWideRange()
{
    m_wideRange = !m_wideRange;
    // Going back to the narrow range must pull a larger radius down with it, or it would lie
    // beyond the slider's end.
    if (!m_wideRange && m_radiusMiles > kNarrowMaxRadius)
        m_radiusMiles = kNarrowMaxRadius;
    emit changed();
}

void LocationMapPickerController::enterSearchMode()
{
    if (m_searchMode)
        return;
    m_searchMode = true;
    emit changed();
}

void LocationMapPickerController::leaveSearchMode()
{
    m_searchMode = false;
    m_results.clear();
    m_pendingSearch.clear();
    m_searching = false;
    // A search still waiting for its delay must not run once search mode is over, as it would fill
    // the list again.
    m_searchTimer->stop();
    emit changed();
}

void LocationMapPickerController::onSearchTextChanged(const QString& text)
{
    m_pendingSearch = text;
    m_searchTimer->stop();
    m_searchTimer->start();
    // The results are unchanged so far; the signal lets the view follow the text while the delay
    // runs.
    emit changed();
}

void LocationMapPickerController::submitSearch(const QString& text)
{
    // The pending delayed search still runs.
    searchPlaces(text);
}

void LocationMapPickerController::clearSearch()
{
    m_results.clear();
    m_searching = false;
    emit changed();
}

void LocationMapPickerController::chooseResult(int index)
{
    // An index that no longer fits the list is ignored.
    if (index < 0 || index >= m_results.size())
        return;
    const SearchResult chosen = m_results.at(index);
    m_latitude = chosen.latitude;
    m_longitude = chosen.longitude;
    m_placeName = chosen.name;
    // The point and name are stored first, so the changed signal sent from here already shows the
    // chosen place. The camera follows afterwards.
    leaveSearchMode();
    emit cameraRequested(m_latitude, m_longitude, zoomForRadius(m_radiusMiles));
}

QCoro::Task<> LocationMapPickerController::lookUpPlace()
{
    m_lookingUp = true;
    emit changed();
    QPointer<LocationMapPickerController> self(this);
    const double latitude = m_latitude;
    const double longitude = m_longitude;
    try {
        const QString name = co_await PlaceGeocoder::placeName(latitude, longitude);
        if (!self)
            co_return;
        m_placeName = name;
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Reverse geocoding error: ") + locationErrorText(error);
        if (!self)
            co_return;
        // A failed lookup replaces the earlier name, which belonged to another point.
        m_placeName = QString::fromLatin1(kUnknownLocation);
    }
    m_lookingUp = false;
    emit changed();
}

// Takes the text by value, so the coroutine has its own copy while m_pendingSearch goes on
// changing. Blank text empties the list without asking the geocoder.
QCoro::Task<> LocationMapPickerController::searchPlaces(QString text)
{
    const QString query = text.trimmed();
    if (query.isEmpty()) {
        m_results.clear();
        m_searching = false;
        emit changed();
        co_return;
    }
    m_searching = true;
    emit changed();
    QPointer<LocationMapPickerController> self(this);
    try {
        const QList<SearchResult> results = co_await PlaceGeocoder::search(query);
        if (!self)
            co_return;
        m_results = results;
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Location search error: ") + locationErrorText(error);
        if (!self)
            co_return;
        // After an error the list is empty, so the user sees the same as for a search without
        // matches.
        m_results.clear();
    }
    m_searching = false;
    emit changed();
}

QCoro::Task<> LocationMapPickerController::goToMyLocation()
{
    // One request at a time: a second call returns before it could ask for permission twice.
    if (m_locating)
        co_return;
    m_locating = true;
    emit changed();
    QPointer<LocationMapPickerController> self(this);
    QString failure;
    try {
        LocationPlugin& location
            = PluginRegistry::instance().require<LocationPlugin>(QStringLiteral("checkPermission"));
        LocationPermission permission = co_await location.checkPermission();
        if (!self)
            co_return;
        // Plain denied can still be asked about; deniedForever skips the request and goes straight
        // to the message.
        if (permission == LocationPermission::denied) {
            permission = co_await location.requestPermission();
            if (!self)
                co_return;
        }
        if (isDenied(permission)) {
            failure = QStringLiteral("Location permission is required");
        } else {
            const GeoPosition position = co_await location.currentPosition();
            if (!self)
                co_return;
            m_latitude = position.latitude;
            m_longitude = position.longitude;
            m_device = QPointF(position.latitude, position.longitude);
            // The flag falls before changed is sent, so one render shows the new centre and ends
            // the spinner. The place lookup then starts directly, without the delay used after
            // drags.
            m_locating = false;
            emit changed();
            emit cameraRequested(m_latitude, m_longitude, zoomForRadius(m_radiusMiles));
            lookUpPlace();
            co_return;
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Error getting current location: ") + locationErrorText(error);
        // A source that refused access is a refused permission: the system has no other way to say so.
        const auto* platform = dynamic_cast<const PlatformException*>(&error);
        failure = platform && platform->code() == QLatin1String(LocationPlugin::kPermissionDenied)
            ? QStringLiteral("Location permission is required")
            : QStringLiteral("Could not determine your location");
    }
    // An exception may come out of a wait during which the controller was destroyed, so the check
    // is needed here too.
    if (!self)
        co_return;
    m_locating = false;
    emit changed();
    emit snackBar(failure, kSnackBarMs);
}
