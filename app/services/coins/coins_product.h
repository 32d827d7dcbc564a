#pragma once

#include <QList>
#include <QString>

#include <optional>

// A coin pack on sale: its id (the key of its price and of the checkout's return), display
// name, coins, price in US dollars, an optional badge and an optional saving in percent.
struct CoinsProduct {
    QString id;
    QString packName;
    int coins = 0;
    double price = 0;
    std::optional<QString> badge;
    std::optional<int> savings;

    // The three packs, smallest first.
    static const QList<CoinsProduct>& catalogue();
};
