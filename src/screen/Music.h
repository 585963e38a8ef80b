#pragma once

#include <cstdint>

namespace pelmo {

// The game's sound switches: the levels from the player's mute (saved), or off and on for a
// while without saving, and which background track plays. Main does it.
class Music {
public:
    virtual ~Music() = default;

    bool soundNg = false;  // the player has muted the game (saved)

    // The levels from soundNg, all off while the app is away (`chudan`); soundNg is saved.
    virtual void soundSet(bool chudan = false) = 0;
    virtual void soundOffNoSave() = 0;
    virtual void soundOnNoSave() = 0;
    // The background tracks: the game's at no volume, the game's, the fever's and the story's;
    // Restart starts the current one again.
    enum class Track : std::int32_t { Silent = 0, Game = 1, Fever = 2, Story = 3, Restart = 99 };
    virtual void setMainSound(Track flag) = 0;
};

}  // namespace pelmo
