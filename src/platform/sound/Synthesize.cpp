/*
 * Renders a recipe in three passes. Notes of each voice are added into one mono buffer of doubles,
 * the tail is faded unless the sound loops, and each frame is then clamped, scaled and copied to
 * both channels. The buffer's length is fixed beforehand from durationMs(), so a note running past
 * the end is cut, or wraps to the start in a loop. A voice's notes share one Noise generator and
 * advance it in turn, so their order changes the noise.
 */
#include "platform/sound/Synthesize.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace pelmo {

namespace {

// Frames faded out at the end of a sound that does not loop, in case its length cuts a note short.
constexpr double END_FADE_MS = 5.0;

// xorshift32: the same sequence on every platform, unlike the standard distributions.
struct Noise {
    // Must not be 0: the shifts and xors would then give 0 for ever.
    std::uint32_t state;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps 1..4294967295 onto just above -1 up to 1: the largest state divides to 2, less 1 is
        // 1.
        return static_cast<double>(state) / 2147483647.5 - 1.0;
    }
};

// One note's level envelope, in frames: attack to 1, decay to sustain, hold, then release to 0.
struct Envelope {
    double attack, decay, sustain, hold, release;

    // The level k frames in, as if the note were never let go. at() starts the release from
    // held(hold), so a note let go 50 frames into a 100-frame attack fades from 0.5 and does not
    // jump.
    double held(double k) const {
        if (k < attack) return k / attack;
        if (k < attack + decay) return 1.0 - (1.0 - sustain) * (k - attack) / decay;
        return sustain;
    }
    double at(double k) const {
        if (k < hold) return held(k);
        double r = 1.0 - (k - hold) / release;
        return r > 0.0 ? held(hold) * r : 0.0;
    }
};

double waveAt(SoundRecipe::Wave wave, double phase, double duty, double noise) {
    switch (wave) {
        case SoundRecipe::Wave::Sine: return std::sin(2.0 * std::numbers::pi * phase);
        case SoundRecipe::Wave::Square: return phase < duty ? 1.0 : -1.0;
        // Rises from 0 to 1 at phase 0.25, falls through 0 at 0.5 to -1 at 0.75, then climbs back
        // to 0.
        case SoundRecipe::Wave::Triangle: return phase < 0.25 ? 4.0 * phase : phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0;
        case SoundRecipe::Wave::Saw: return phase < 0.5 ? 2.0 * phase : 2.0 * phase - 2.0;
        case SoundRecipe::Wave::Noise: return noise;
    }
    return 0.0;
}

void renderNote(const SoundRecipe::Voice& v, const SoundRecipe::Note& n, double rate, bool loop, Noise& noise, std::vector<double>& mix) {
    const double perMs = rate / 1000.0;
    const Envelope env{
        std::max(v.attackMs, SoundRecipe::MIN_RAMP_MS) * perMs,
        std::max(v.decayMs, SoundRecipe::MIN_RAMP_MS) * perMs,
        v.sustain,
        n.lenMs * perMs,
        std::max(v.releaseMs, SoundRecipe::MIN_RAMP_MS) * perMs,
    };
    const std::size_t total = mix.size();
    const auto first = static_cast<std::size_t>(std::llround(n.atMs * perMs));
    const auto count = static_cast<std::size_t>(std::ceil(env.hold + env.release));
    const double gain = v.volume * n.volume;
    // A slide glides exponentially, so every step of the way sounds like the same interval.
    const double step = n.slideTo > 0.0 ? std::pow(n.slideTo / n.freq, 1.0 / std::max(env.hold, 1.0)) : 1.0;

    double freq = n.freq, phase = 0.0, held = noise.next();
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t i = first + k;
        if (i >= total) {
            if (!loop) break;
            // A remainder, not one subtraction, as a long note can go round a short loop several
            // times.
            i %= total;
        }
        mix[i] += gain * env.at(static_cast<double>(k)) * waveAt(v.wave, phase, v.duty, held);
        phase += freq / rate;
        if (phase >= 1.0) {
            phase -= std::floor(phase);
            // Noise keeps one value for a whole period, so the note's frequency sets how often it
            // changes.
            held = noise.next();
        }
        // The release keeps the pitch the slide has reached.
        if (static_cast<double>(k) < env.hold) freq *= step;
    }
}

}  // namespace

std::vector<std::int16_t> synthesize(const SoundRecipe& recipe, int sampleRate) {
    if (sampleRate < 8000 || sampleRate > 192000) {
        throw std::invalid_argument("synthesize: sample rate " + std::to_string(sampleRate) + " is outside 8000 to 192000");
    }
    const double rate = sampleRate;
    const auto frames = static_cast<std::size_t>(std::llround(recipe.durationMs() * rate / 1000.0));
    std::vector<std::int16_t> out(frames * 2, 0);
    if (recipe.silence || frames == 0) return out;

    std::vector<double> mix(frames, 0.0);
    for (std::size_t vi = 0; vi < recipe.voices.size(); ++vi) {
        // The seed varies with the voice's index, and the last bit is set so that it cannot be 0.
        Noise noise{(0x2545F491u + static_cast<std::uint32_t>(vi) * 0x9E3779B9u) | 1u};
        const auto& voice = recipe.voices[vi];
        for (const auto& note : voice.notes) renderNote(voice, note, rate, recipe.loop, noise, mix);
    }
    if (!recipe.loop) {
        // At 44100 frames a second this is 220 frames; the last one is multiplied by 0.
        const auto fade = std::min(frames, static_cast<std::size_t>(END_FADE_MS * rate / 1000.0));
        for (std::size_t k = 0; k < fade; ++k) mix[frames - 1 - k] *= static_cast<double>(k) / static_cast<double>(fade);
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = std::clamp(mix[i], -1.0, 1.0) * 32767.0;
        out[2 * i] = out[2 * i + 1] = static_cast<std::int16_t>(std::lround(s));
    }
    return out;
}

}  // namespace pelmo
