#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "model/GamePro.h"

namespace pelmo {

class Random;

// The news panel's headlines: eight per floor, three bits of gossip about the player's chocolate
// bars and five news flashes about that floor's flavour and factory. A static table, never built.
class MsgPro {
public:
    MsgPro() = delete;

    static constexpr std::int32_t FLOOR_MSG_NUM = 8;
    static constexpr std::int32_t FLOOR_NUM = GamePro::FLOOR_NUM_MAX;
    // Headline k of floor f stands at f × FLOOR_MSG_NUM + k.
    static const std::array<std::string_view, FLOOR_NUM * FLOOR_MSG_NUM> FLOOR_MSG_ARRAY;

    // One of the floor's eight headlines, each alike likely; "" for a floor outside 0 to 12.
    // The text lives in the static table, so nothing is allocated.
    static std::string_view getFloorNewsRandom(Random& random, std::int32_t floor);
};

}  // namespace pelmo
