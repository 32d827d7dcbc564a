#include "app/utils/json_date_time.h"

IsoDateTime JsonDateTime::read(const JsonReader& reader, const char* key)
{
    const std::optional<IsoDateTime> time = fromText(reader.string(key));
    if (!time)
        reader.fail(key, QStringLiteral("expected an ISO-8601 date"));
    return *time;
}

std::optional<IsoDateTime> JsonDateTime::readOptional(const JsonReader& reader, const char* key)
{
    return reader.hasValue(key) ? std::optional<IsoDateTime>(read(reader, key)) : std::nullopt;
}

std::optional<IsoDateTime> JsonDateTime::fromText(const QString& text)
{
    const std::optional<IsoDateTime> parsed = IsoDateTime::parse(text);
    if (!parsed)
        return std::nullopt;
    return parsed->zone() == IsoDateTime::Zone::Local ? *parsed : parsed->toUtc();
}

std::optional<IsoDateTime> JsonDateTime::readLenient(const JsonReader& reader, const char* key)
{
    return reader.hasValue(key) ? fromText(WireJson::text(reader.json().at(key))) : std::nullopt;
}

Json JsonDateTime::toJson(const IsoDateTime& time)
{
    return time.toString();
}

Json JsonDateTime::toJson(const std::optional<IsoDateTime>& time)
{
    return time ? toJson(*time) : Json(nullptr);
}
