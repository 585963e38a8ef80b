#pragma once

#include <cstdint>
#include <memory>

#include "platform/display/Bitmap.h"

namespace pelmo {

// One chocolate grain dropped where a tap touched the bar: it falls a little and fades out over
// 20 frames. Ten of them share one picture in the tap field's fixed pool; a free grain is hidden.
class TsubuEffect : public Bitmap {
public:
    explicit TsubuEffect(std::shared_ptr<const Picture> picture);

    bool stat = false;  // active, else free

    // Shows the grain centred on (x, y), opaque.
    void _set(std::int32_t x, std::int32_t y);
    void _del();
    bool _isActive() const { return stat; }
    void play_loop();

    // Hit-tested as itself rather than standing in for the tap field, as a picture would; and not
    // mouse-enabled, so the pointer passes through a fading grain to the bar beneath.
    bool interactive() const override { return true; }
};

}  // namespace pelmo
