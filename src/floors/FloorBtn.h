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

    // The floor index, or -1 when the button carries none.
    std::int32_t getNumber() const { return myNumber >= 0 ? myNumber : -1; }
};

}  // namespace pelmo
