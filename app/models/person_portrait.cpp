#include "app/models/person_portrait.h"

PersonPortrait PersonPortrait::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("PersonPortrait"));
    r.optStringList("what_they_shared");
    r.optString("current_situation");
    return PersonPortrait { r.optString("description").value_or(QString()),
        r.optStringList("what_matters_to_them").value_or(QStringList()) };
}
