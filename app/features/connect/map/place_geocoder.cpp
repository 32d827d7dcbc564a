/*
 * Both lookups fail through the task they return, so a caller meets the error on awaiting it.
 */
#include "app/features/connect/map/place_geocoder.h"

#include <stdexcept>

QCoro::Task<QString> PlaceGeocoder::placeName(double, double)
{
    throw std::runtime_error("no geocoder on this desktop");
    // Makes the function a coroutine, without which the throw would leave the call itself.
    co_return QString();
}

QCoro::Task<QList<SearchResult>> PlaceGeocoder::search(QString)
{
    throw std::runtime_error("no geocoder on this desktop");
    co_return QList<SearchResult>();
}
