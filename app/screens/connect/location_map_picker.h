#pragma once

#include "app/widgets/placeholder_screen.h"

#include <QString>

#include <functional>
#include <optional>

// Picks the place and radius for local matching on a map. Placeholder until the Connect area
// builds it; onResult gets the picked point, its name and the radius.
class LocationMapPicker : public PlaceholderScreen {
public:
    LocationMapPicker(std::optional<double> initialLatitude, std::optional<double> initialLongitude,
        double initialRadiusMiles,
        std::function<void(double latitude, double longitude, const QString& placeName, double radiusMiles)> onResult,
        QWidget* parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Choose Location"), parent)
        , initialLatitude(initialLatitude)
        , initialLongitude(initialLongitude)
        , initialRadiusMiles(initialRadiusMiles)
        , onResult(std::move(onResult))
    {
    }

    const std::optional<double> initialLatitude;
    const std::optional<double> initialLongitude;
    const double initialRadiusMiles;
    const std::function<void(double latitude, double longitude, const QString& placeName, double radiusMiles)> onResult;
};
