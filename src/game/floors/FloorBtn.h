#pragma once

#include <cstdint>

#include "platform/display/Clip.h"

namespace pelmo {

class Library;

// The button over the right end of a floor panel; a tap on it opens that floor's purchase popup.
// Its look is the library clip "FloorBtn"; it takes the pointer as one piece.
class FloorBtn : public Clip {
public:
    static constexpr const char* LINKAGE = "FloorBtn";

    // An empty button (tests); the game builds it with its look.
    explicit FloorBtn(std::int32_t myNumber);
    FloorBtn(Library& lib, std::int32_t myNumber);

    std::int32_t myNumber;
    // How the button looks while its floor's next device costs more than the pieces held, and when
    // it does not: dimmed as the floor popup's buy button is.
    static constexpr Tint DIM{0.6, 0.6, 0.6};
    static constexpr Tint PLAIN{1, 1, 1};

    // The floor index, or -1 when the button carries none.
    std::int32_t getNumber() const { return myNumber >= 0 ? myNumber : -1; }
};

}  // namespace pelmo
