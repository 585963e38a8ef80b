/*
 * Checks how a JSON sound recipe becomes voices and timed notes, how long it lasts, what is
 * reported for bad input and which canonical text stands for the sound. The recipes are inline
 * JSON that goes through Json::parse and then SoundRecipe::fromJson. Tests of good input take the
 * value through the parse helper, while the table of bad input calls fromJson itself to compare
 * the errors. Messages are matched word for word, so a change of wording, of a limit or of the
 * order of checks in fromJson has to be made in that table as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sound/SoundRecipe.h"

namespace pelmo {
namespace {

using Json = nlohmann::json;
using Wave = SoundRecipe::Wave;

// Uses EXPECT because GoogleTest's fatal assertions return without a value and so need a void
// function. When a recipe is refused, the test is marked failed but goes on with a default-built
// SoundRecipe, so a caller that indexes into voices must check the size first.
SoundRecipe parse(const char* text) {
    auto r = SoundRecipe::fromJson(Json::parse(text));
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : SoundRecipe{};
}

TEST(SoundRecipe, VoicesInheritTopLevelFieldsAndNotesFollowOneAnother) {
    SoundRecipe r = parse(R"({
        "wave": "square", "attack": 10, "volume": 0.5, "loop": true, "length": 2000,
        "voices": [
            {"notes": [{"note": "C5", "len": 100}, {"note": "E5", "len": 50, "volume": 0.5}, {"freq": 300, "at": 400, "len": 10, "slide": "A4"}]},
            {"wave": "triangle", "release": 200, "duty": 0.25, "notes": [{"note": "C3", "len": 800}]}
        ]})");
    // Fatal, because the references below index into voices.
    ASSERT_EQ(r.voices.size(), 2u);
    const auto& melody = r.voices[0];
    EXPECT_EQ(melody.wave, Wave::Square);
    EXPECT_EQ(melody.attackMs, 10);
    EXPECT_EQ(melody.volume, 0.5);
    ASSERT_EQ(melody.notes.size(), 3u);
    EXPECT_NEAR(melody.notes[0].freq, 523.25, 0.01);
    EXPECT_EQ(melody.notes[1].atMs, 100);  // right after the first note
    EXPECT_EQ(melody.notes[1].volume, 0.5);
    // An explicit "at" wins over the running position, which would be 100 + 50 = 150 here.
    EXPECT_EQ(melody.notes[2].atMs, 400);
    EXPECT_EQ(melody.notes[2].freq, 300);
    // A slide target may be a note name, just as a pitch may.
    EXPECT_DOUBLE_EQ(melody.notes[2].slideTo, 440);
    const auto& bass = r.voices[1];
    EXPECT_EQ(bass.wave, Wave::Triangle);
    EXPECT_EQ(bass.attackMs, 10);  // inherited
    EXPECT_EQ(bass.releaseMs, 200);
    EXPECT_EQ(bass.duty, 0.25);
    EXPECT_TRUE(r.loop);
    // The given length stands although the notes are over well before it: the melody's last one
    // ends at 400 + 10 = 410 ms, the bass note at 800 ms, or 1000 ms with its release.
    EXPECT_EQ(r.durationMs(), 2000);
}

TEST(SoundRecipe, DurationComesFromTheNotesUnlessGiven) {
    // A one-shot lasts until its last release ends; a loop's period ends when its last note is released.
    const char* shot = R"({"release": 50, "notes": [{"note": "C5", "len": 100}, {"note": "D5", "at": 300, "len": 100}]})";
    // The second note is released at 300 + 100 = 400 ms and its 50 ms release brings the total to
    // 450. The first is over by 150, release included.
    EXPECT_EQ(parse(shot).durationMs(), 450);
    const char* tune = R"({"loop": true, "release": 50, "notes": [{"note": "C5", "len": 100}, {"note": "D5", "at": 300, "len": 100}]})";
    // The same notes looped give 300 + 100 = 400: the release is left out of the period and sounds
    // over the start of the next round.
    EXPECT_EQ(parse(tune).durationMs(), 400);

    // Silence needs neither notes nor voices. With no note to measure, the duration falls back to
    // DEFAULT_SILENCE_MS unless a length is given.
    SoundRecipe quiet = parse(R"({"silence": true, "loop": true})");
    EXPECT_TRUE(quiet.silence);
    EXPECT_TRUE(quiet.loop);
    EXPECT_TRUE(quiet.voices.empty());
    EXPECT_EQ(quiet.durationMs(), SoundRecipe::DEFAULT_SILENCE_MS);
    EXPECT_EQ(parse(R"({"silence": true, "length": 250})").durationMs(), 250);
}

// The pitches are equal temperament from A4 = 440 Hz, each semitone a factor of 2^(1/12). C5 lies
// three semitones above A4: 440 * 2^(3/12) = 523.251.
TEST(SoundRecipe, NoteNames) {
    struct Case {
        const char* name;
        double hz;  // 0: not a note name
    };
    // C#5 and Db5 are two spellings of one pitch, and B#3 shows an accidental carrying past its
    // octave number: a semitone above B3 is C4, 261.626 Hz. The zero rows pin how strict the
    // parser is: a capital letter A to G, an octave that must be there and be a single digit from
    // 0 to 8, and nothing after it, not even a space.
    const Case cases[] = {
        {"A4", 440.0},    {"C5", 523.251}, {"A0", 27.5}, {"C#5", 554.365}, {"Db5", 554.365}, {"Bb4", 466.164},
        {"B#3", 261.626}, {"G8", 6271.93}, {"", 0},      {"C", 0},         {"H2", 0},        {"c5", 0},
        {"C9", 0},        {"C#", 0},       {"C55", 0},   {"C-1", 0},       {"Cx5", 0},       {"C5 ", 0},
    };
    for (const auto& c : cases) {
        auto f = SoundRecipe::noteFrequency(c.name);
        if (c.hz == 0) {
            EXPECT_FALSE(f) << c.name;
        } else {
            // Fatal, because the next line dereferences the result.
            ASSERT_TRUE(f) << c.name;
            // The tolerance absorbs the rounding of the table's figures, yet cannot hide a wrong
            // note: even at A0 the next semitone is about 1.6 Hz away.
            EXPECT_NEAR(*f, c.hz, 0.01) << c.name;
        }
    }
}

// fromJson gathers errors instead of stopping at the first, each as a path, a colon and a message,
// joined with "; ". The path "recipe" stands for the whole, and indices count from 0. Each text
// here must be well-formed JSON, since Json::parse throws on anything else before fromJson sees
// it.
TEST(SoundRecipe, BadInputsNameTheirPath) {
    const std::string noteHelp = "expected a letter A to G, an optional # or b and an octave 0 to 8, like \"C5\"";
    struct Case {
        const char* json;
        std::string error;
    };
    // Some rows pin rules that are easy to miss. A "silence" of the wrong type does not count as
    // silence, so the missing notes are reported too. Against a given length only a note's start
    // is checked: with length 100, a note from 50 to 110 draws no error, while starts at 100 and
    // 150 do. The overall limit includes the release: 590000 + 20000 + 60 = 610060 ms is refused
    // although each number is within its own range.
    const Case cases[] = {
        {R"([1, 2])", "recipe: expected an object"},
        {R"({})", "recipe: needs \"notes\", \"voices\" or \"silence\": true"},
        {R"({"notes": [{"note": "C5", "len": 10}, {"note": "D5", "len": 10}, {"freq": true, "len": 10}]})",
         "notes[2].freq: expected a number or a note name like \"C5\""},
        {R"({"notes": [{"freq": "x5", "len": 10}]})", "notes[0].freq: \"x5\" is not a note name: " + noteHelp},
        {R"({"notes": [{"note": "C5", "len": 10, "slide": "Z"}]})", "notes[0].slide: \"Z\" is not a note name: " + noteHelp},
        {R"({"notes": [{"freq": 5, "len": 10}]})", "notes[0].freq: expected a frequency from 20 to 20000 Hz, not 5"},
        {R"({"notes": [{"len": 10}, {"note": "C5", "freq": 523, "len": 10}]})",
         "notes[0]: needs \"note\" or \"freq\"; notes[1]: give \"note\" or \"freq\", not both"},
        {R"({"notes": [{"note": "C5", "lenght": 10}]})",
         "notes[0].lenght: unknown key (expected one of note, freq, at, len, volume, slide); notes[0]: needs \"len\" (milliseconds)"},
        {R"({"notes": [{"note": "C5", "len": 0}]})", "notes[0].len: expected a number of milliseconds above 0 and at most 600000"},
        {R"({"notes": [{"note": "C5", "len": 10, "at": -1}]})", "notes[0].at: expected a number of milliseconds from 0 to 600000"},
        {R"({"notes": [{"note": "C5", "len": 10, "volume": 2}]})", "notes[0].volume: expected a number from 0 to 1"},
        {R"({"notes": [{"note": "C5", "len": 10}, 5]})", "notes[1]: expected an object like {\"note\": \"C5\", \"len\": 100}"},
        {R"({"notes": {"note": "C5"}})", "notes: expected an array of notes"},
        {R"({"notes": []})", "notes: expected at least one note"},
        {R"({"wave": "sawtooth", "notes": [{"note": "C5", "len": 10}]})",
         "wave: expected one of \"sine\", \"square\", \"triangle\", \"saw\", \"noise\""},
        {R"({"volume": 1.5, "sustain": "full", "notes": [{"note": "C5", "len": 10}]})",
         "volume: expected a number from 0 to 1; sustain: expected a number from 0 to 1"},
        {R"({"duty": 1, "attack": 20000, "notes": [{"note": "C5", "len": 10}]})",
         "duty: expected a number from 0.05 to 0.95; attack: expected a number of milliseconds from 0 to 10000"},
        {R"({"loop": 1, "length": -5, "notes": [{"note": "C5", "len": 10}]})",
         "loop: expected true or false; length: expected a number of milliseconds above 0 and at most 600000"},
        {R"({"tempo": 120, "notes": [{"note": "C5", "len": 10}]})",
         "tempo: unknown key (expected one of wave, volume, attack, decay, sustain, release, duty, notes, voices, length, loop, silence)"},
        {R"({"notes": [{"note": "C5", "len": 10}], "voices": []})", "notes: give either \"notes\" or \"voices\", not both"},
        {R"({"voices": []})", "voices: expected a non-empty array of voices"},
        {R"({"voices": [{"notes": [{"note": "C5", "len": 10}]}, {"wave": "sin", "notes": [{"note": "C5", "len": 0}]}]})",
         "voices[1].wave: expected one of \"sine\", \"square\", \"triangle\", \"saw\", \"noise\"; "
         "voices[1].notes[0].len: expected a number of milliseconds above 0 and at most 600000"},
        {R"({"voices": [{"loop": true}]})",
         "voices[0].loop: unknown key (expected one of wave, volume, attack, decay, sustain, release, duty, notes); "
         "voices[0]: needs \"notes\""},
        {R"({"voices": [[]]})", "voices[0]: expected an object with \"notes\""},
        {R"({"silence": true, "notes": [{"note": "C5", "len": 10}]})", "notes: a silent recipe has no notes"},
        {R"({"silence": "yes"})", "silence: expected true or false; recipe: needs \"notes\", \"voices\" or \"silence\": true"},
        {R"({"length": 100, "notes": [{"note": "C5", "len": 50}, {"note": "D5", "at": 100, "len": 50}]})",
         "notes[1]: starts at 100 ms, at or after the recipe's length of 100 ms"},
        {R"({"length": 100, "voices": [{"notes": [{"note": "C5", "len": 50}, {"note": "D5", "len": 60}]}, {"notes": [{"note": "C3", "at": 150, "len": 10}]}]})",
         "voices[1].notes[0]: starts at 150 ms, at or after the recipe's length of 100 ms"},
        {R"({"release": 60, "notes": [{"note": "C5", "at": 590000, "len": 20000}]})",
         "recipe: lasts 610060 ms, longer than the limit of 600000 ms"},
    };
    for (const auto& c : cases) {
        auto r = SoundRecipe::fromJson(Json::parse(c.json));
        // Fatal, because everything after it in the loop needs an error to look at.
        ASSERT_FALSE(r.ok()) << c.json;
        EXPECT_EQ(r.error(), c.error) << c.json;
        // The same errors one by one, for a caller that places each on its own line.
        std::vector<std::string> each{"earlier"};
        EXPECT_FALSE(SoundRecipe::fromJson(Json::parse(c.json), each)) << c.json;
        // The seeded entry plus at least one error.
        ASSERT_GE(each.size(), 2u) << c.json;
        EXPECT_EQ(each.front(), "earlier");  // appended to, not replaced
        std::string joined;
        // Starts at 1 to skip the seeded entry and puts the separator before each error but the
        // first, so both overloads must give the same texts in the same order.
        for (std::size_t i = 1; i < each.size(); ++i) joined += (i == 1 ? "" : "; ") + each[i];
        EXPECT_EQ(joined, c.error) << c.json;
    }
    // Pins the splitting itself: the joined comparison above would also pass if two errors arrived
    // as one string with "; " inside.
    std::vector<std::string> two;
    EXPECT_FALSE(SoundRecipe::fromJson(Json::parse(R"({"silence": "yes"})"), two));
    EXPECT_EQ(two,
              (std::vector<std::string>{"silence: expected true or false", "recipe: needs \"notes\", \"voices\" or \"silence\": true"}));
}

}  // namespace
}  // namespace pelmo

namespace pelmo {
namespace {

// The text the cache of synthesised sounds is keyed by: the same for recipes that make the same
// samples however they are written, different when anything that shapes the sound differs.
TEST(SoundRecipe, CanonicalTextFollowsWhatShapesTheSound) {
    // The second text below must match this one exactly, so the pitch computed for C5 has to come
    // out with the same digits as the 523.2511306011972 written there. Its "at" of 60 is where the
    // second note falls anyway, after a first note of 60 ms. Changing a voice default in
    // SoundRecipe breaks the match until the values spelt out there follow.
    const std::string base = parse(R"({"wave": "square", "notes": [{"note": "C5", "len": 60}, {"freq": 700, "len": 90, "slide": 900}]})").canonicalText();
    // Written otherwise, the same sound: a voice's defaults spelt out, keys in another order, "at"
    // given where it follows anyway, a frequency for the note name.
    EXPECT_EQ(parse(R"({"notes": [{"len": 60, "freq": 523.2511306011972}, {"at": 60, "len": 90, "freq": 700, "slide": 900}],
                        "volume": 0.8, "wave": "square", "attack": 5, "decay": 60, "sustain": 0.7, "release": 60, "duty": 0.5})")
                  .canonicalText(),
              base);
    // Nearly every row is the base recipe with one change. An "at" of 61 opens a gap of 1 ms after
    // the first note, and a length of 400 replaces the 60 + 90 + 60 = 210 ms that the notes and
    // the default release give.
    const char* changed[] = {
        R"({"wave": "saw", "notes": [{"note": "C5", "len": 60}, {"freq": 700, "len": 90, "slide": 900}]})",
        R"({"wave": "square", "volume": 0.5, "notes": [{"note": "C5", "len": 60}, {"freq": 700, "len": 90, "slide": 900}]})",
        R"({"wave": "square", "attack": 6, "notes": [{"note": "C5", "len": 60}, {"freq": 700, "len": 90, "slide": 900}]})",
        R"({"wave": "square", "decay": 61, "notes": [{"note": "C5", "len": 60}, {"freq": 700, "len": 90, "slide": 900}]})",
        R"({"wave": "square", "sustain": 0.6, "notes": [{"note": "C5", "len": 60}, {"freq": 700, "len": 90, "slide": 900}]})",
        R"({"wave": "square", "release": 61, "notes": [{"note": "C5", "len": 60}, {"freq": 700, "len": 90, "slide": 900}]})",
        R"({"wave": "square", "duty": 0.25, "notes": [{"note": "C5", "len": 60}, {"freq": 700, "len": 90, "slide": 900}]})",
        R"({"wave": "square", "notes": [{"note": "C#5", "len": 60}, {"freq": 700, "len": 90, "slide": 900}]})",
        R"({"wave": "square", "notes": [{"note": "C5", "len": 61}, {"freq": 700, "len": 90, "slide": 900}]})",
        R"({"wave": "square", "notes": [{"note": "C5", "len": 60}, {"freq": 700, "at": 61, "len": 90, "slide": 900}]})",
        R"({"wave": "square", "notes": [{"note": "C5", "len": 60, "volume": 0.9}, {"freq": 700, "len": 90, "slide": 900}]})",
        R"({"wave": "square", "notes": [{"note": "C5", "len": 60}, {"freq": 700, "len": 90, "slide": 901}]})",
        R"({"wave": "square", "notes": [{"note": "C5", "len": 60}, {"freq": 700, "len": 90}]})",
        R"({"wave": "square", "length": 400, "notes": [{"note": "C5", "len": 60}, {"freq": 700, "len": 90, "slide": 900}]})",
        R"({"wave": "square", "loop": true, "notes": [{"note": "C5", "len": 60}, {"freq": 700, "len": 90, "slide": 900}]})",
        R"({"wave": "square", "voices": [{"notes": [{"note": "C5", "len": 60}, {"freq": 700, "len": 90, "slide": 900}]},
                                          {"notes": [{"note": "C2", "len": 10}]}]})",
        R"({"silence": true, "length": 150})",
    };
    for (const char* json : changed) EXPECT_NE(parse(json).canonicalText(), base) << json;
    // Numbers keep every digit: a difference in the last place is a difference.
    EXPECT_NE(parse(R"({"notes": [{"freq": 440, "len": 60}]})").canonicalText(),
              parse(R"({"notes": [{"freq": 440.00000000000006, "len": 60}]})").canonicalText());
}

}  // namespace
}  // namespace pelmo
