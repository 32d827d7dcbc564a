#pragma once

#include "app/utils/iso_date_time.h"
#include "app/utils/wire_json.h"

#include <optional>

// A coin wallet balance: paid coins, free coins, when it was last updated and when the free
// coins reset. An immutable value; also the wallet's local cache in its JSON form.
struct CoinsBalance {
    double balance = 0;
    double freeBalance = 0;
    std::optional<IsoDateTime> lastUpdated;
    std::optional<IsoDateTime> freeBalanceResetDate;

    // balance from "current_balance", else "balance"; the free balance from "free_balance", else
    // "daily_free_remaining" (else: absent or null). A number, or text that reads as one, is taken;
    // any other amount reads as 0. A date that is not text fails the read (JsonFormatError); text
    // that is not a date gives none.
    static CoinsBalance fromJson(const Json& json);
    // "balance", "free_balance", "last_updated", "free_balance_reset_date" (ISO-8601 or null).
    Json toJson() const;
    // amount more paid coins, updated now.
    CoinsBalance add(double amount) const;

    // A number of coins as every view of the wallet writes it: a whole number plainly (12), any
    // other with at most two decimals and no trailing zeros (12.5, 12.25; 12.999 is 13).
    static QString amountText(double coins);

    bool operator==(const CoinsBalance&) const = default;
};
