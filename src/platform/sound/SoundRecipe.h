#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Result.h"

namespace pelmo {

// A plain description of a synthesised sound: one or more voices (layers mixed together), each a
// waveform with an envelope playing timed notes. The format of its JSON form is in README.md.
struct SoundRecipe {
    enum class Wave { Sine, Square, Triangle, Saw, Noise };

    struct Note {
        double freq = 440.0;   // Hz
        double atMs = 0.0;     // start, from the start of the sound
        double lenMs = 100.0;  // held time; the release follows it
        double volume = 1.0;   // multiplies the voice's volume
        double slideTo = 0.0;  // Hz reached at the end of lenMs; 0 keeps the pitch
    };

    struct Voice {
        Wave wave = Wave::Sine;
        double volume = 0.8;
        double attackMs = 5.0;
        double decayMs = 60.0;
        double sustain = 0.7;  // level held after the decay, as a fraction of the note's volume
        double releaseMs = 60.0;
        double duty = 0.5;  // fraction of a square wave's period spent high
        std::vector<Note> notes;
    };

    // Longest recipe accepted, so that a typo cannot ask for gigabytes of samples.
    static constexpr double MAX_LENGTH_MS = 600000.0;
    // Shortest attack, decay and release synthesised: a sharper edge would click.
    static constexpr double MIN_RAMP_MS = 2.0;
    // Length of a silent recipe that gives none.
    static constexpr double DEFAULT_SILENCE_MS = 1000.0;

    std::vector<Voice> voices;
    double lengthMs = 0.0;  // 0: until the last note has faded out (for a loop: until it is released)
    bool loop = false;      // a tune meant to loop: sound past lengthMs wraps to the start
    bool silence = false;   // all zeros for lengthMs (DummyBGM)

    // Reads a recipe; every error names its JSON path inside the recipe ("notes[2].freq: ...").
    // All errors found are reported, separated by "; ".
    static Result<SoundRecipe> fromJson(const nlohmann::json& json);
    // The same, with each error found appended to `errors` on its own; nothing when there were any.
    static std::optional<SoundRecipe> fromJson(const nlohmann::json& json, std::vector<std::string>& errors);

    // Frequency of a note name such as "C5", "F#3" or "Bb4" (A4 = 440 Hz); nothing when malformed.
    static std::optional<double> noteFrequency(std::string_view name);

    // Length of the synthesised sound: lengthMs when given, else from the notes.
    double durationMs() const;

    // Every field that shapes the sound, as text that round-trips each number exactly: two recipes
    // give the same text exactly when they synthesise the same samples. It keys the cache of
    // synthesised samples.
    std::string canonicalText() const;
};

}  // namespace pelmo
