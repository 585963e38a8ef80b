#include "platform/sound/MixerMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmo::mixer {

int loopsArgument(std::int32_t loops) {
    // Subtracting first keeps INT32_MAX in range: it becomes 2147483646 repeats.
    return loops <= 1 ? 0 : static_cast<int>(loops - 1);
}

int channelVolume(double volume) {
    if (!(volume > 0.0)) return 0;  // also NaN
    if (volume >= 1.0) return MAX_VOLUME;
    return static_cast<int>(std::lround(volume * MAX_VOLUME));
}

float gainFor(double volume) {
    if (!(volume > 1.0)) return 1.0f;
    return volume >= MAX_GAIN ? MAX_GAIN : static_cast<float>(volume);
}

std::size_t offsetFrames(double offsetMs, int sampleRate) {
    if (!(offsetMs > 0.0) || sampleRate <= 0) return 0;
    const double frames = std::floor(offsetMs * sampleRate / 1000.0);
    // Any offset this far is past the end of every sound; saturate rather than overflow the cast.
    constexpr double limit = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
    return frames >= limit ? static_cast<std::size_t>(limit) : static_cast<std::size_t>(frames);
}

void applyGain(std::int16_t* samples, std::size_t count, float gain) {
    for (std::size_t i = 0; i < count; ++i) {
        const float s = static_cast<float>(samples[i]) * gain;
        samples[i] = static_cast<std::int16_t>(std::clamp(s, -32768.0f, 32767.0f));
    }
}

}  // namespace pelmo::mixer
