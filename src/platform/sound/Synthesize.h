#pragma once

#include <cstdint>
#include <vector>

#include "platform/sound/SoundRecipe.h"

namespace pelmo {

// Renders a recipe to interleaved stereo 16-bit samples (left, right, left, ...) at sampleRate frames
// a second. The same recipe always gives the same samples (noise comes from a fixed seed); every
// note ramps in and out so nothing clicks, and a mix that is too loud is clipped, never wrapped.
// A sample rate outside 8000..192000 is a programmer's mistake and throws std::invalid_argument.
std::vector<std::int16_t> synthesize(const SoundRecipe& recipe, int sampleRate);

}  // namespace pelmo
