#include "app/models/coins_balance.h"

#include <cmath>

namespace {

// The value of the first key present and not null; none when neither is.
const Json* firstPresent(const Json& json, const char* key, const char* fallbackKey)
{
    for (const char* name : { key, fallbackKey }) {
        const auto it = json.find(name);
        if (it != json.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

// A number, or text that reads as a finite number; anything else counts as 0.
double amountOf(const Json* value)
{
    if (!value)
        return 0;
    if (value->is_number())
        return value->get<double>();
    if (value->is_string()) {
        bool ok = false;
        const double amount = value->get<QString>().trimmed().toDouble(&ok);
        if (ok && std::isfinite(amount))
            return amount;
    }
    return 0;
}

std::optional<IsoDateTime> dateOf(const JsonReader& reader, const char* key)
{
    const std::optional<QString> text = reader.optString(key);
    return text ? IsoDateTime::parse(*text) : std::nullopt;
}

Json dateJson(const std::optional<IsoDateTime>& date)
{
    return date ? Json(date->toString()) : Json(nullptr);
}

} // namespace

CoinsBalance CoinsBalance::fromJson(const Json& json)
{
    const JsonReader reader(json, QStringLiteral("CoinsBalance"));
    return CoinsBalance {
        amountOf(firstPresent(json, "current_balance", "balance")),
        amountOf(firstPresent(json, "free_balance", "daily_free_remaining")),
        dateOf(reader, "last_updated"),
        dateOf(reader, "free_balance_reset_date"),
    };
}

Json CoinsBalance::toJson() const
{
    return Json { { "balance", balance }, { "free_balance", freeBalance }, { "last_updated", dateJson(lastUpdated) },
        { "free_balance_reset_date", dateJson(freeBalanceResetDate) } };
}

CoinsBalance CoinsBalance::add(double amount) const
{
    return CoinsBalance { balance + amount, freeBalance, IsoDateTime::now(), freeBalanceResetDate };
}

QString CoinsBalance::amountText(double coins)
{
    if (std::isfinite(coins) && coins == std::trunc(coins))
        return QString::number(coins, 'f', 0);
    QString text = QString::number(coins, 'f', 2);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}
