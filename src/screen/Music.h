#pragma once

#include <cstdint>

namespace pelmo {

// The game's sound switches: the levels from the player's mute (saved), or off and on for a
// while without saving, and which background track plays. Main does it.
class Music {
public:
    virtual ~Music() = default;

    std::int32_t soundNg = 0;  // 1 while the player has muted the game (saved)

    virtual void soundSet(std::int32_t chudan = 0) = 0;
    virtual void soundOffNoSave() = 0;
    virtual void soundOnNoSave() = 0;
    virtual void setMainSound(std::int32_t flag) = 0;
};

}  // namespace pelmo
