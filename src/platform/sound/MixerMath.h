#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmo {

// The arithmetic between the game's way of asking for a sound and SDL_mixer's way of playing it,
// kept apart from the mixer so that each rule is tested without an audio device.
namespace mixer {

constexpr int MAX_VOLUME = 128;     // SDL_mixer's full channel volume
constexpr float MAX_GAIN = 256.0f;  // beyond this every sample clips anyway

// The game counts plays in all (0 and 1 both mean once); the mixer counts repeats after the first.
int loopsArgument(std::int32_t loops);

// Channel volume 0..128 for a level; levels above 1 play at 128 and amplify through gainFor.
int channelVolume(double volume);

// Factor the gain effect multiplies by: the level above 1, else 1 (no effect needed).
float gainFor(double volume);

// Whole sample frames to skip for a start offset; negative or NaN offsets start at the beginning.
std::size_t offsetFrames(double offsetMs, int sampleRate);

// Multiplies signed 16-bit samples by gain in place, clamping to the 16-bit range.
void applyGain(std::int16_t* samples, std::size_t count, float gain);

}  // namespace mixer

}  // namespace pelmo
