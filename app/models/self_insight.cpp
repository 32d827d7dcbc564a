#include "app/models/self_insight.h"

SelfInsight SelfInsight::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("SelfInsight"));
    r.optString("pattern_to_notice");
    return SelfInsight { r.optString("insight").value_or(QString()),
        r.optStringList("topics_that_lit_you_up").value_or(QStringList()) };
}
