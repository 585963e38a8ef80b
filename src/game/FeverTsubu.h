#pragma once

#include <cstdint>
#include <memory>

#include "platform/display/Clip.h"

namespace pelmo {

class CharaField;
struct Picture;

// One chocolate piece of fever time: a clip holding only the shared picture, centred on the clip's
// position. It sits in the grid until swept, then falls out of the field. 140 make the field's pool.
class FeverTsubu : public Clip {
public:
    FeverTsubu(std::shared_ptr<const Picture> picture, CharaField& parent, std::int32_t number);

    static constexpr double FALL_SPEED = 30;   // pixels a frame while falling
    static constexpr double FALL_OUT_Y = 500;  // below this the grain has left the field

    CharaField& parentMC;
    std::int32_t myNumber;
    // Free in the pool, in the grid, or falling out of the field after a sweep.
    enum class Stat : std::int32_t { Free = 0, InGrid = 1, Falling = 2 };

    Stat stat = Stat::Free;

    // Into the grid, centred on (x, y).
    void _set(std::int32_t x, std::int32_t y);
    // Free: hidden and parked off-screen.
    void _del();
    // Caught by a sweep: only a grain in the grid starts falling; true when it did.
    bool _tap();
    bool _isActive() const { return stat != Stat::Free; }
    void play_loop();
};

}  // namespace pelmo
