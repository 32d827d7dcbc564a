#pragma once

// What the side menu knows of the user: whether they pay or bought premium.
struct UserStats {
    bool isPremium = false;

    bool operator==(const UserStats&) const = default;
};
