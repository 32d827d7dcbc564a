#include "app/utils/lenient_json.h"

#include "app/utils/iso_date_time.h"

namespace LenientJson {

std::optional<double> decimal(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    bool ok = false;
    const double parsed = QString::fromStdString(value.get_ref<const std::string&>()).toDouble(&ok);
    return ok ? std::optional<double>(parsed) : std::nullopt;
}

std::optional<double> epochSecondsFromText(const QString& text)
{
    const std::optional<IsoDateTime> time = IsoDateTime::parse(text);
    if (!time)
        return std::nullopt;
    return static_cast<double>(time->millisecondsSinceEpoch()) / 1000.0;
}

} // namespace LenientJson
