#include "app/models/positive_moment.h"

PositiveMoment PositiveMoment::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("PositiveMoment"));
    r.optString("why_it_mattered");
    return PositiveMoment { r.optString("description").value_or(QString()),
        r.optString("specific_example").value_or(QString()) };
}
