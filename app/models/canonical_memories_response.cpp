#include "app/models/canonical_memories_response.h"

#include "app/utils/json_record_list.h"

CanonicalMemoriesResponse CanonicalMemoriesResponse::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("CanonicalMemoriesResponse"));
    CanonicalMemoriesResponse response;
    response.memories = readRecordList<MemoryItem>(r, "memories").value_or(QList<MemoryItem>());
    const Json* countsJson = r.optObject("counts");
    const Json noCounts = Json::object();
    const JsonReader counts(countsJson ? *countsJson : noCounts, QStringLiteral("counts"));
    response.total = counts.optInteger("total").value_or(response.memories.size());
    response.active = counts.optInteger("active").value_or(0);
    response.possible = counts.optInteger("possible").value_or(0);
    if (const Json* sections = r.optObject("sections")) {
        const JsonReader sectionReader(*sections, QStringLiteral("sections"));
        for (auto it = sections->begin(); it != sections->end(); ++it)
            readRecordList<MemoryItem>(sectionReader, it.key().c_str());
    }
    r.optBoolean("has_more");
    return response;
}
