#pragma once

#include <cstdint>
#include <vector>

#include "platform/sound/SoundRecipe.h"

namespace pelmo {

// Changes whenever the same recipe would come out as other samples, so that none kept from an
// earlier synthesiser is taken for this one's.
constexpr int SYNTHESIS_VERSION = 2;

// Renders a recipe to mono 16-bit samples at sampleRate a second (the game's sounds have no stereo
// image, so a second channel would only double their memory). The same recipe always gives the
// same samples (noise comes from a fixed seed); every note ramps in and out so nothing clicks, and
// a mix that is too loud is clipped, never wrapped. Sines come from a table (SineTable.h): each
// sample is within 1 of what std::sin would give. A sample rate outside 8000..192000 is a
// programmer's mistake and throws std::invalid_argument.
std::vector<std::int16_t> synthesize(const SoundRecipe& recipe, int sampleRate);

}  // namespace pelmo
