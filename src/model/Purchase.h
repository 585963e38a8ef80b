#pragma once

#include <cstdint>

namespace pelmo {

// What one purchase did, as the model carried it out: refused and why, or bought at its price,
// with what it set off. The screen that asked shows it and changes nothing itself.
struct Purchase {
    enum class Refusal : std::int32_t {
        None = 0,     // bought
        NoSuchItem,   // a floor or item number outside the tables
        Full,         // the floor holds the most devices the record can count
        Bought,       // the item is bought already
        Unavailable,  // a floor item of a closed floor, a main item whose predecessor is not bought
        Locked,       // its unlock threshold is still ahead
        Short,        // the price is above the pieces held
    };

    Refusal refusal = Refusal::None;
    double price = 0;                // taken from the pieces; when refused, what it would have cost (0 if nothing is sold)
    bool openedFloor = false;        // a floor's first device opened the floor
    std::int32_t devices = 0;        // a device purchase: the floor's devices after it
    std::int32_t unlockedItem = -1;  // a device purchase: the floor item its count unlocked for the shop, -1 none

    bool bought() const { return refusal == Refusal::None; }
};

}  // namespace pelmo
