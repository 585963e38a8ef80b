#pragma once

#include <cstdint>

#include "platform/display/Clip.h"

namespace pelmo {

class Library;
class TextField;

// A "+n" number floating up from a tap and fading over 34 frames; fifteen live in the tap
// field's fixed pool. It takes no pointer, itself or its children.
class NumEffect : public Clip {
public:
    // Built from the library clip "NumEffect"; starts free and hidden.
    static std::unique_ptr<NumEffect> create(Library& lib);
    // Finds `num_text` once the clip is filled.
    void init();

    bool stat = false;  // active, else free
    TextField* num_text = nullptr;

    // Shows "+number" with its origin at (x, y), opaque.
    void _set(std::int32_t x, std::int32_t y, std::int32_t number);
    void _del();
    bool _isActive() const { return stat; }
    void play_loop();
};

}  // namespace pelmo
