/*
 * Turns the JSON form of a sound into a SoundRecipe with every time in milliseconds and every
 * pitch in Hz, then derives its duration and a text form from it. The public fromJson hands the
 * JSON to a Parser, which goes from the top level down through voices to notes, filling in valid
 * fields and noting a path and message for invalid ones. A refused field keeps its default or
 * inherited value so that reading can go on, which means the recipe counts only if the error list
 * is still empty at the end. The total length is tested last, once the notes are known to be good.
 */
#include "platform/sound/SoundRecipe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

namespace pelmo {

namespace {

using Json = nlohmann::json;

// These limits apply to pitches given as numbers. A note name is limited by its octave digit
// instead, so "C0", about 16.35 Hz, is accepted.
constexpr double MIN_FREQ = 20.0;
constexpr double MAX_FREQ = 20000.0;
constexpr double MAX_ENVELOPE_MS = 10000.0;

const char* const NOTE_NAME_HELP = "expected a letter A to G, an optional # or b and an octave 0 to 8, like \"C5\"";

// Six significant digits are enough for messages. canonicalText has its own format, because there
// no digit may be lost.
std::string show(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// With "notes[2]" and "freq" this gives "notes[2].freq"; the empty prefix of the top level gives
// the bare key, without a leading dot.
std::string field(const std::string& prefix, const char* key) {
    return prefix.empty() ? std::string(key) : prefix + "." + key;
}

std::string item(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// Reads one recipe, collecting every error with its path rather than stopping at the first.
class Parser {
public:
    std::vector<std::string> errors;

    void fail(const std::string& path, const std::string& what) { errors.push_back(path + ": " + what); }

    void checkKeys(const Json& obj, const std::string& prefix, std::initializer_list<const char*> keys) {
        // A misspelt key is an error, since otherwise "atack" would be ignored and the default
        // attack used without a word. The callers have already made sure that obj is an object.
        for (const auto& [key, value] : obj.items()) {
            (void)value;
            bool known = std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; });
            if (!known) {
                std::string list;
                for (const char* k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
                fail(field(prefix, key.c_str()), "unknown key (expected one of " + list + ")");
            }
        }
    }

    // A number in [lo, hi] under key, or the current value of out when the key is absent.
    void number(const Json& obj, const std::string& prefix, const char* key, double lo, double hi, const char* expected, double& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return;
        // The type is tested first because get<double> throws on a string or an object. Both
        // limits are themselves valid, and a refused value leaves out as it was.
        if (!it->is_number() || it->get<double>() < lo || it->get<double>() > hi) {
            fail(field(prefix, key), expected);
            return;
        }
        out = it->get<double>();
    }

    void flag(const Json& obj, const std::string& prefix, const char* key, bool& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return;
        if (!it->is_boolean()) {
            fail(field(prefix, key), "expected true or false");
            return;
        }
        out = it->get<bool>();
    }

    // A pitch given as Hz or as a note name.
    std::optional<double> pitch(const Json& value, const std::string& path) {
        // Each empty answer from here has already been reported, so callers simply leave their
        // field alone and add no message.
        if (value.is_number()) {
            double f = value.get<double>();
            if (f < MIN_FREQ || f > MAX_FREQ) {
                fail(path, "expected a frequency from " + show(MIN_FREQ) + " to " + show(MAX_FREQ) + " Hz, not " + show(f));
                return std::nullopt;
            }
            return f;
        }
        if (value.is_string()) {
            const auto& name = value.get_ref<const std::string&>();
            auto f = SoundRecipe::noteFrequency(name);
            if (!f) fail(path, "\"" + name + "\" is not a note name: " + NOTE_NAME_HELP);
            return f;
        }
        fail(path, "expected a number or a note name like \"C5\"");
        return std::nullopt;
    }

    // The fields a voice shares with the top level of a recipe (where they are the voices' defaults).
    void voiceFields(const Json& obj, const std::string& prefix, SoundRecipe::Voice& v) {
        // Only keys that are present overwrite v. That is what makes inheritance work: v arrives
        // as a copy of the top-level defaults, so a voice without "volume" keeps the recipe's own.
        if (auto it = obj.find("wave"); it != obj.end()) {
            static const std::pair<const char*, SoundRecipe::Wave> waves[] = {
                {"sine", SoundRecipe::Wave::Sine}, {"square", SoundRecipe::Wave::Square}, {"triangle", SoundRecipe::Wave::Triangle},
                {"saw", SoundRecipe::Wave::Saw},   {"noise", SoundRecipe::Wave::Noise},
            };
            bool found = false;
            if (it->is_string()) {
                for (const auto& [name, wave] : waves) {
                    if (*it == name) {
                        v.wave = wave;
                        found = true;
                    }
                }
            }
            if (!found) fail(field(prefix, "wave"), "expected one of \"sine\", \"square\", \"triangle\", \"saw\", \"noise\"");
        }
        const char* unit = "expected a number from 0 to 1";
        const char* ms = "expected a number of milliseconds from 0 to 10000";
        number(obj, prefix, "volume", 0, 1, unit, v.volume);
        number(obj, prefix, "sustain", 0, 1, unit, v.sustain);
        // At 0 or 1 a square wave would never change level and so have no pitch; these limits keep
        // both of its halves.
        number(obj, prefix, "duty", 0.05, 0.95, "expected a number from 0.05 to 0.95", v.duty);
        // Zero is accepted for the three ramps, but synthesis and durationMs raise what they use
        // of them to MIN_RAMP_MS.
        number(obj, prefix, "attack", 0, MAX_ENVELOPE_MS, ms, v.attackMs);
        number(obj, prefix, "decay", 0, MAX_ENVELOPE_MS, ms, v.decayMs);
        number(obj, prefix, "release", 0, MAX_ENVELOPE_MS, ms, v.releaseMs);
    }

    void notes(const Json& arr, const std::string& path, SoundRecipe::Voice& v) {
        if (!arr.is_array()) {
            fail(path, "expected an array of notes");
            return;
        }
        if (arr.empty()) {
            fail(path, "expected at least one note");
            return;
        }
        double end = 0.0;  // a note without "at" follows the one before it
        for (std::size_t i = 0; i < arr.size(); ++i) {
            const Json& n = arr[i];
            std::string at = item(path, i);
            if (!n.is_object()) {
                fail(at, "expected an object like {\"note\": \"C5\", \"len\": 100}");
                continue;
            }
            checkKeys(n, at, {"note", "freq", "at", "len", "volume", "slide"});
            SoundRecipe::Note note;
            // Set before "at" is read, because number() leaves the value alone when the key is
            // absent.
            note.atMs = end;
            bool hasNote = n.contains("note"), hasFreq = n.contains("freq");
            std::optional<double> f;
            if (hasNote && hasFreq)
                fail(at, "give \"note\" or \"freq\", not both");
            else if (hasNote)
                f = pitch(n["note"], field(at, "note"));
            else if (hasFreq)
                f = pitch(n["freq"], field(at, "freq"));
            else
                fail(at, "needs \"note\" or \"freq\"");
            if (f) note.freq = *f;
            // A pitch that is accepted is above zero, so 0 in slideTo is free to mean that the
            // note does not slide.
            if (auto s = n.find("slide"); s != n.end()) {
                if (auto to = pitch(*s, field(at, "slide"))) note.slideTo = *to;
            }
            number(n, at, "at", 0, SoundRecipe::MAX_LENGTH_MS, "expected a number of milliseconds from 0 to 600000", note.atMs);
            // Tested here rather than with number(), whose lower limit is itself valid: a length
            // of 0 must be refused.
            if (!n.contains("len"))
                fail(at, "needs \"len\" (milliseconds)");
            else if (!n["len"].is_number() || n["len"].get<double>() <= 0 || n["len"].get<double>() > SoundRecipe::MAX_LENGTH_MS)
                fail(field(at, "len"), "expected a number of milliseconds above 0 and at most 600000");
            else
                note.lenMs = n["len"].get<double>();
            number(n, at, "volume", 0, 1, "expected a number from 0 to 1", note.volume);
            // The release is left out, so a note's fade overlaps the start of the next. A note at
            // 50 lasting 100 puts the next one at 150, even if an earlier note is held beyond
            // that.
            end = note.atMs + note.lenMs;
            v.notes.push_back(note);
        }
    }

    SoundRecipe recipe(const Json& j) {
        SoundRecipe r;
        if (!j.is_object()) {
            fail("recipe", "expected an object");
            return r;
        }
        checkKeys(j, "",
                  {"wave", "volume", "attack", "decay", "sustain", "release", "duty", "notes", "voices", "length", "loop", "silence"});
        // Read before any voice, as each voice starts from a copy of these.
        SoundRecipe::Voice defaults;
        voiceFields(j, "", defaults);
        flag(j, "", "loop", r.loop);
        flag(j, "", "silence", r.silence);
        if (auto it = j.find("length"); it != j.end()) {
            if (!it->is_number() || it->get<double>() <= 0 || it->get<double>() > SoundRecipe::MAX_LENGTH_MS)
                fail("length", "expected a number of milliseconds above 0 and at most 600000");
            else
                r.lengthMs = it->get<double>();
        }

        bool hasNotes = j.contains("notes"), hasVoices = j.contains("voices");
        // Silence needs no notes, so it returns before the check that asks for them. A given
        // length is above 0, so 0 here means that none was accepted and the default applies.
        if (r.silence) {
            if (hasNotes) fail("notes", "a silent recipe has no notes");
            if (hasVoices) fail("voices", "a silent recipe has no voices");
            if (r.lengthMs == 0.0) r.lengthMs = SoundRecipe::DEFAULT_SILENCE_MS;
            return r;
        }
        if (hasNotes && hasVoices) {
            fail("notes", "give either \"notes\" or \"voices\", not both");
        } else if (hasNotes) {
            SoundRecipe::Voice v = defaults;
            notes(j["notes"], "notes", v);
            r.voices.push_back(std::move(v));
        } else if (hasVoices) {
            // Set before the voices are read, so that checkStarts writes its paths in the form the
            // JSON used.
            layered = true;
            const Json& vs = j["voices"];
            if (!vs.is_array() || vs.empty()) {
                fail("voices", "expected a non-empty array of voices");
            } else {
                for (std::size_t i = 0; i < vs.size(); ++i) {
                    std::string at = item("voices", i);
                    if (!vs[i].is_object()) {
                        fail(at, "expected an object with \"notes\"");
                        r.voices.emplace_back();  // keeps later voices at their index for the checks below
                        continue;
                    }
                    checkKeys(vs[i], at, {"wave", "volume", "attack", "decay", "sustain", "release", "duty", "notes"});
                    SoundRecipe::Voice v = defaults;
                    voiceFields(vs[i], at, v);
                    if (!vs[i].contains("notes"))
                        fail(at, "needs \"notes\"");
                    else
                        notes(vs[i]["notes"], field(at, "notes"), v);
                    r.voices.push_back(std::move(v));
                }
            }
        } else {
            fail("recipe", "needs \"notes\", \"voices\" or \"silence\": true");
        }

        // A length of 0 is taken from the notes themselves, so no note can start past it. The
        // check runs even after other errors, to report everything in one pass.
        if (r.lengthMs > 0.0) checkStarts(r);
        return r;
    }

    // A note that starts at or after an explicit length would never sound: surely a mistake.
    void checkStarts(const SoundRecipe& r) {
        for (std::size_t vi = 0; vi < r.voices.size(); ++vi) {
            const auto& v = r.voices[vi];
            for (std::size_t ni = 0; ni < v.notes.size(); ++ni) {
                // With a length of 500, a note at 499 is accepted, though its sound runs past the
                // end, while one at 500 is reported.
                if (v.notes[ni].atMs < r.lengthMs) continue;
                std::string path = layered ? item(item("voices", vi) + ".notes", ni) : item("notes", ni);
                fail(path, "starts at " + show(v.notes[ni].atMs) + " ms, at or after the recipe's length of " + show(r.lengthMs) + " ms");
            }
        }
    }

    bool layered = false;  // the notes sit under "voices[i]" rather than at the top
};

}  // namespace

std::optional<SoundRecipe> SoundRecipe::fromJson(const nlohmann::json& json, std::vector<std::string>& errors) {
    Parser p;
    SoundRecipe r = p.recipe(json);
    // Tested only without errors, since a refused field would leave a default in the sum. A given
    // length is already within the limit, so this catches lengths derived from notes: 400000 ms
    // followed by 300000 ms, with a release of 60, makes 700060 and is refused.
    if (p.errors.empty() && r.durationMs() > MAX_LENGTH_MS) {
        p.fail("recipe", "lasts " + show(r.durationMs()) + " ms, longer than the limit of " + show(MAX_LENGTH_MS) + " ms");
    }
    if (p.errors.empty()) return r;
    // Appended, so errors the caller had already gathered stay in front.
    errors.insert(errors.end(), std::make_move_iterator(p.errors.begin()), std::make_move_iterator(p.errors.end()));
    return std::nullopt;
}

Result<SoundRecipe> SoundRecipe::fromJson(const nlohmann::json& json) {
    std::vector<std::string> errors;
    std::optional<SoundRecipe> r = fromJson(json, errors);
    if (r) return std::move(*r);
    std::string all;
    for (const auto& e : errors) all += (all.empty() ? "" : "; ") + e;
    return Result<SoundRecipe>::failure(all);
}

std::optional<double> SoundRecipe::noteFrequency(std::string_view name) {
    static constexpr int SEMITONES[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    // The size test comes first, so that name[0] and name[1] exist, and the letter test keeps the
    // table index within 0 to 6.
    if (name.size() < 2 || name.size() > 3 || name[0] < 'A' || name[0] > 'G') return std::nullopt;
    int semitone = SEMITONES[name[0] - 'A'];
    std::size_t pos = 1;
    if (name[pos] == '#' || name[pos] == 'b') {
        semitone += name[pos] == '#' ? 1 : -1;
        ++pos;
    }
    // The size is compared before the digit is read: for "C#", pos is already 2, past the last
    // character, and the name is refused there.
    if (pos + 1 != name.size() || name[pos] < '0' || name[pos] > '8') return std::nullopt;
    int octave = name[pos] - '0';
    // Counts semitones so that A4 is 69. "C5" gives 6 * 12 + 0 = 72, three above A4, or about
    // 523.25 Hz. An accidental may cross the octave without special care: "Cb4" gives 60 - 1 = 59,
    // the same as "B3".
    int midi = (octave + 1) * 12 + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

double SoundRecipe::durationMs() const {
    if (lengthMs > 0.0 || silence) return lengthMs;
    double end = 0.0;
    for (const auto& v : voices) {
        // The latest end wins, as notes may overlap or be out of order. A note at 0 lasting 100
        // with a release of 60 ends at 160, or at 100 in a loop, where the release wraps to the
        // start instead of lengthening the tune.
        for (const auto& n : v.notes) end = std::max(end, n.atMs + n.lenMs + (loop ? 0.0 : std::max(v.releaseMs, MIN_RAMP_MS)));
    }
    return end;
}

// Works from the values after parsing, so a default written out and one left out give the same
// text, as do "A4" and 440. The labels, their order and the number format are all part of the
// cache key: changing one makes sounds already stored miss.
std::string SoundRecipe::canonicalText() const {
    std::string out;
    char buf[32];
    auto num = [&](const char* key, double v) {
        // Seventeen significant digits bring any double back exactly, and the longest such text
        // fits in buf.
        std::snprintf(buf, sizeof buf, "%.17g", v);
        out += key;
        out += buf;
        out += ' ';
    };
    out += silence ? "silence " : "";
    out += loop ? "loop " : "";
    num("length=", lengthMs);
    for (const Voice& v : voices) {
        // The wave is written as its position in the enum, so reordering Wave would give text
        // already stored another meaning.
        out += "\nvoice wave=" + std::to_string(static_cast<int>(v.wave)) + ' ';
        num("volume=", v.volume);
        num("attack=", v.attackMs);
        num("decay=", v.decayMs);
        num("sustain=", v.sustain);
        num("release=", v.releaseMs);
        num("duty=", v.duty);
        for (const Note& n : v.notes) {
            out += "\n note ";
            num("freq=", n.freq);
            num("at=", n.atMs);
            num("len=", n.lenMs);
            num("volume=", n.volume);
            num("slide=", n.slideTo);
        }
    }
    return out;
}

}  // namespace pelmo
