#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/GamePro.h"

namespace pelmo {

class ClassRegistry;
class Library;
class Random;

// The news panel's headlines: eight per floor, three bits of gossip about the player's chocolate
// bars and five news flashes about that floor's flavour and factory, read from the library's table
// "news" (assets/library/news.json) when the game starts.
class MsgPro {
public:
    static constexpr std::int32_t FLOOR_MSG_NUM = 8;
    static constexpr std::int32_t FLOOR_NUM = GamePro::FLOOR_NUM_MAX;

    // The table's name and shape, for the library to check when it loads: a record of eight
    // headlines for each floor, in floor order, each of a length the panel shows.
    static void declareTables(ClassRegistry& registry);
    // Reads the table of a library loaded with declareTables; loading has checked it.
    explicit MsgPro(const Library& library);

    // Headline k of floor f stands at f × FLOOR_MSG_NUM + k.
    std::array<std::string, FLOOR_NUM * FLOOR_MSG_NUM> FLOOR_MSG_ARRAY;

    // One of the floor's eight headlines, each alike likely; "" for a floor outside 0 to 12.
    // The text stays in the table, so nothing is allocated.
    std::string_view getFloorNewsRandom(Random& random, std::int32_t floor) const;
};

}  // namespace pelmo
