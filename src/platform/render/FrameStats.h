#pragma once

#include <cstdint>

namespace pelmo {

// What one drawn frame cost, counted the same way on every machine and renderer, so tests and
// benchmarks can compare scenes without timing them.
struct FrameStats {
    int quads = 0;                   // pictures, texts and solid rectangles drawn
    std::int64_t filledPixels = 0;   // their areas on the target, clipped to it
    int texturesCreated = 0;         // cache misses: pictures rasterised, texts and overlays given new textures
    std::int64_t damagedPixels = 0;  // target pixels redrawn (all of them for a whole frame)
    int textsRedrawn = 0;            // changed texts set from kept glyphs into the texture they had
};

}  // namespace pelmo
