#include "app/models/bible_verse.h"

BibleVerse BibleVerse::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("BibleVerse"));
    BibleVerse verse;
    verse.reference = r.string("reference");
    verse.text = r.string("text");
    verse.reason = r.optString("reason");
    verse.isPersonalized = r.optBoolean("isPersonalized").value_or(true);
    verse.verseId = r.optString("verse_id");
    verse.algorithmVersion = r.optString("algorithm_version");
    verse.contextConfidence = r.optNumber("context_confidence");
    return verse;
}

Json BibleVerse::toJson() const
{
    Json json = { { "reference", reference }, { "text", text }, { "isPersonalized", isPersonalized } };
    if (reason)
        json["reason"] = *reason;
    if (verseId)
        json["verse_id"] = *verseId;
    if (algorithmVersion)
        json["algorithm_version"] = *algorithmVersion;
    if (contextConfidence)
        json["context_confidence"] = *contextConfidence;
    return json;
}
