#include "platform/sound/Synthesize.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/sound/SineTable.h"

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

template <SoundRecipe::Wave W>
double waveAt(double phase, double duty, double noise) {
    using enum SoundRecipe::Wave;
    if constexpr (W == Sine) return sineOfTurn(phase);
    if constexpr (W == Square) return phase < duty ? 1.0 : -1.0;
    if constexpr (W == Triangle) return phase < 0.25 ? 4.0 * phase : phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0;
    if constexpr (W == Saw) return phase < 0.5 ? 2.0 * phase : 2.0 * phase - 2.0;
    if constexpr (W == Noise) return noise;
}

// One note on its way through the mix: where it writes, its oscillator and its noise.
struct NoteRun {
    std::vector<double>& mix;
    std::size_t i;  // the next sample of the mix written
    bool loop;      // past the end, a loop's tail wraps to the start; any other note stops there
    bool ended = false;
    SoundRecipe::Wave wave;
    double duty, gain, rate;
    double freq, phase = 0.0, inc;  // inc: the phase's step, freq / rate
    double held;                    // the noise value held until the phase next wraps
    Noise& noise;

    // Frames [from, to) of the note at the level level(k). A slide multiplies the frequency by
    // `step` after every frame before `slideEnd`. Integral frame numbers are counted in a double,
    // as the levels take them.
    template <typename Level>
    void frames(std::size_t from, std::size_t to, Level level, double step, std::size_t slideEnd) {
        // The wave is chosen once for the stretch, not in every frame.
        using enum SoundRecipe::Wave;
        switch (wave) {
            case Sine: return framesOf<Sine>(from, to, level, step, slideEnd);
            case Square: return framesOf<Square>(from, to, level, step, slideEnd);
            case Triangle: return framesOf<Triangle>(from, to, level, step, slideEnd);
            case Saw: return framesOf<Saw>(from, to, level, step, slideEnd);
            case Noise: return framesOf<Noise>(from, to, level, step, slideEnd);
        }
    }

    template <SoundRecipe::Wave W, typename Level>
    void framesOf(std::size_t from, std::size_t to, Level level, double step, std::size_t slideEnd) {
        // In locals: a store into the mix could otherwise be any of these doubles, as far as the
        // compiler knows, and every frame would load them all again.
        double* out = mix.data();
        const std::size_t size = mix.size();
        double ph = phase, f = freq, in = inc, h = held;
        const double g = gain, d = duty, r = rate;
        std::size_t at = i;
        for (std::size_t k = from; k < to && !ended;) {
            // Up to the end of the mix, where the note wraps round or stops.
            for (const std::size_t until = std::min(to, k + (size - at)); k < until; ++k, ++at) {
                out[at] += g * level(static_cast<double>(k)) * waveAt<W>(ph, d, h);
                ph += in;
                if (ph >= 1.0) {
                    ph -= std::floor(ph);
                    h = noise.next();
                }
                if (k < slideEnd) {
                    f *= step;
                    in = f / r;
                }
            }
            if (at == size) {
                if (loop)
                    at = 0;
                else
                    ended = true;
            }
        }
        phase = ph;
        freq = f;
        inc = in;
        held = h;
        i = at;
    }
};

// The first whole frame at or after x (x >= 0).
std::size_t frameAtOrAfter(double x) {
    return static_cast<std::size_t>(std::ceil(x));
}

// A note's level, in frames k: an attack to 1, a decay to the sustain, held until the note's length,
// then released to 0. Its four stretches are rendered one after the other, so that no frame asks
// which stretch it is in.
void renderNote(const SoundRecipe::Voice& v, const SoundRecipe::Note& n, double rate, bool loop, Noise& noise, std::vector<double>& mix) {
    const double perMs = rate / 1000.0;
    const double attack = std::max(v.attackMs, SoundRecipe::MIN_RAMP_MS) * perMs;
    const double decay = std::max(v.decayMs, SoundRecipe::MIN_RAMP_MS) * perMs;
    const double sustain = v.sustain;
    const double hold = n.lenMs * perMs;
    const double release = std::max(v.releaseMs, SoundRecipe::MIN_RAMP_MS) * perMs;

    const std::size_t total = mix.size();
    auto first = static_cast<std::size_t>(std::llround(n.atMs * perMs));
    if (first >= total) {
        if (!loop) return;
        first %= total;
    }
    const auto count = static_cast<std::size_t>(std::ceil(hold + release));
    // A slide glides exponentially, so every step of the way sounds like the same interval.
    const double step = n.slideTo > 0.0 ? std::pow(n.slideTo / n.freq, 1.0 / std::max(hold, 1.0)) : 1.0;
    const std::size_t slideEnd = n.slideTo > 0.0 ? frameAtOrAfter(hold) : 0;

    NoteRun run{mix, first, loop, false, v.wave, v.duty, v.volume * n.volume, rate, n.freq, 0.0, n.freq / rate, noise.next(), noise};
    const double held = [&] {  // the level the release starts from
        if (hold < attack) return hold / attack;
        if (hold < attack + decay) return 1.0 - (1.0 - sustain) * (hold - attack) / decay;
        return sustain;
    }();
    const double perAttack = 1.0 / attack, perDecay = 1.0 / decay, perRelease = 1.0 / release;
    const std::size_t releaseFrom = std::min(count, frameAtOrAfter(hold));
    const std::size_t decayFrom = std::min(releaseFrom, frameAtOrAfter(attack));
    const std::size_t sustainFrom = std::min(releaseFrom, std::max(decayFrom, frameAtOrAfter(attack + decay)));
    run.frames(0, decayFrom, [=](double k) { return k * perAttack; }, step, slideEnd);
    run.frames(decayFrom, sustainFrom, [=](double k) { return 1.0 - (1.0 - sustain) * (k - attack) * perDecay; }, step, slideEnd);
    run.frames(sustainFrom, releaseFrom, [=](double) { return sustain; }, step, slideEnd);
    run.frames(releaseFrom, count, [=](double k) { return std::max(0.0, held * (1.0 - (k - hold) * perRelease)); }, step, slideEnd);
}

}  // namespace

std::vector<std::int16_t> synthesize(const SoundRecipe& recipe, int sampleRate) {
    if (sampleRate < 8000 || sampleRate > 192000) {
        throw std::invalid_argument("synthesize: sample rate " + std::to_string(sampleRate) + " is outside 8000 to 192000");
    }
    const double rate = sampleRate;
    const auto frames = static_cast<std::size_t>(std::llround(recipe.durationMs() * rate / 1000.0));
    std::vector<std::int16_t> out(frames, 0);
    if (recipe.silence || frames == 0) return out;

    std::vector<double> mix(frames, 0.0);
    for (std::size_t vi = 0; vi < recipe.voices.size(); ++vi) {
        Noise noise{(0x2545F491u + static_cast<std::uint32_t>(vi) * 0x9E3779B9u) | 1u};
        const auto& voice = recipe.voices[vi];
        for (const auto& note : voice.notes) renderNote(voice, note, rate, recipe.loop, noise, mix);
    }
    if (!recipe.loop) {
        const auto fade = std::min(frames, static_cast<std::size_t>(END_FADE_MS * rate / 1000.0));
        for (std::size_t k = 0; k < fade; ++k) mix[frames - 1 - k] *= static_cast<double>(k) / static_cast<double>(fade);
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = std::clamp(mix[i], -1.0, 1.0) * 32767.0;
        // Half away from zero, as std::lround, without its call for every sample.
        out[i] = static_cast<std::int16_t>(s < 0.0 ? s - 0.5 : s + 0.5);
    }
    return out;
}

}  // namespace pelmo
