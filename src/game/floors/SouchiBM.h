#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/display/Bitmap.h"

namespace pelmo {

// One row of a floor's devices: a strip picture that steps through three animation phases. The four
// rows of a floor share the same three pictures; a row shows a device count by where it stands.
class SouchiBM : public Bitmap {
public:
    static constexpr std::int32_t FRAME_NUM = 3;
    using Pictures = std::array<std::shared_ptr<const Picture>, FRAME_NUM>;

    // Shows the first picture; inactive and hidden until _set. Every picture must exist.
    SouchiBM(Pictures pictures, bool smoothing);

    bool stat = false;  // active and shown (else inactive and hidden)
    std::int32_t frameNo = 0;
    const Pictures bitmapArray;

    void _set();
    void _del();
    void gotoNextFrame();
    bool _isActive() const { return stat; }
};

}  // namespace pelmo
