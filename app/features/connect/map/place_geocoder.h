#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

// A place that matches a search.
struct SearchResult {
    QString name;
    double latitude = 0;
    double longitude = 0;
};

// Place names for points and places for texts. This desktop has no geocoder: both lookups fail
// at once, and the map picker carries on without names.
class PlaceGeocoder {
public:
    // The name of the place at the point. Raises std::runtime_error when it cannot be found.
    static QCoro::Task<QString> placeName(double latitude, double longitude);
    // The places matching text. Raises std::runtime_error when the search fails.
    static QCoro::Task<QList<SearchResult>> search(QString text);
};
