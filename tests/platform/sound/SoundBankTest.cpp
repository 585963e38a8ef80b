#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sound/SoundBank.h"
#include "platform/sound/Synthesize.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

constexpr int RATE = 44100;

SoundRecipe recipe(const std::string& json) {
    auto r = SoundRecipe::fromJson(nlohmann::json::parse(json));
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : SoundRecipe{};
}

// A short effect, different for each n.
SoundRecipe effect(int n) {
    return recipe(R"({"wave": "square", "notes": [{"freq": )" + std::to_string(300 + 40 * n) + R"(, "len": 60}]})");
}

// A background track: long enough to stay on disk until it is played.
SoundRecipe track() {
    return recipe(R"({"loop": true, "length": 6000, "voices": [
        {"wave": "sine", "notes": [{"note": "C4", "len": 2000}, {"note": "G4", "len": 2000}, {"note": "E4", "len": 1500}]},
        {"wave": "triangle", "notes": [{"note": "C2", "len": 5500}]}]})");
}

std::size_t bytes(const SoundRecipe& r) {
    return synthesize(r, RATE).size() * sizeof(std::int16_t);
}

TEST(SoundBank, ASecondStartReadsWhatTheFirstMade) {
    test::TempDir dir;
    const SoundCache cache(dir.path());
    std::vector<std::vector<std::int16_t>> first;
    {
        SoundBank bank(RATE, cache);
        for (SoundRecipe r : {effect(0), effect(1), track()}) bank.add(std::move(r));
        for (SoundBank::Id id = 0; id < 3; ++id) first.push_back(bank.samples(id));
        EXPECT_EQ(bank.counts().synthesised, 3);
        EXPECT_EQ(bank.counts().stored, 3);
        EXPECT_EQ(bank.counts().read, 0);
    }
    EXPECT_EQ(first[0], synthesize(effect(0), RATE));
    EXPECT_EQ(first[2], synthesize(track(), RATE));

    SoundBank again(RATE, cache);
    for (SoundRecipe r : {effect(0), effect(1), track()}) again.add(std::move(r));
    for (SoundBank::Id id = 0; id < 3; ++id) EXPECT_EQ(again.samples(id), first[id]) << id;
    EXPECT_EQ(again.counts().synthesised, 0);
    EXPECT_EQ(again.counts().read, 3);

    // Another sample rate is another sound: the files of this one are not taken for it.
    SoundBank other(48000, cache);
    other.add(effect(0));
    EXPECT_EQ(other.samples(0), synthesize(effect(0), 48000));
    EXPECT_EQ(other.counts().synthesised, 1);
}

TEST(SoundBank, ABadFileIsMadeAgainAndRewrittenWhole) {
    test::TempDir dir;
    const SoundCache cache(dir.path());
    {
        SoundBank bank(RATE, cache);
        bank.add(effect(0));
        bank.add(track());
        bank.samples(0);
        bank.samples(1);
    }
    // The track's file is cut short, as by a full disk or a crash in the middle of a write.
    std::string trackFile;
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
        if (f.file_size() > 100000) trackFile = f.path().string();
    ASSERT_FALSE(trackFile.empty());
    std::filesystem::resize_file(trackFile, std::filesystem::file_size(trackFile) / 2);

    {
        SoundBank bank(RATE, cache);
        bank.add(effect(0));
        bank.add(track());
        EXPECT_EQ(bank.samples(1), synthesize(track(), RATE));
        bank.samples(0);
        EXPECT_EQ(bank.counts().synthesised, 1);
        EXPECT_EQ(bank.counts().read, 1);
        EXPECT_EQ(bank.counts().stored, 1);
    }
    SoundBank bank(RATE, cache);
    bank.add(track());
    bank.samples(0);
    EXPECT_EQ(bank.counts().read, 1) << "the file made again was not whole";
}

TEST(SoundBank, WithoutACacheEverySoundIsStillMade) {
    SoundBank bank(RATE, SoundCache{});
    bank.add(effect(3));
    EXPECT_EQ(bank.samples(0), synthesize(effect(3), RATE));
    EXPECT_EQ(bank.counts().synthesised, 1);
    EXPECT_EQ(bank.counts().stored, 0);
}

// What memory holds once the worker is through: every effect, ready to start at once; a track
// only once it has played, since the cache holds it; never a recipe beside its samples.
TEST(SoundBank, TheWorkerKeepsEffectsInMemoryAndTracksOnDiskUntilPlayed) {
    test::TempDir dir;
    SoundBank bank(RATE, SoundCache(dir.path()));
    const SoundBank::Id a = bank.add(effect(0)), b = bank.add(effect(1)), t = bank.add(track());
    std::atomic<bool> ranFirst{false};
    EXPECT_FALSE(bank.prepared()) << "prepared without a worker";
    bank.prepareInBackground([&] { ranFirst = true; });
    bank.waitUntilPrepared();
    EXPECT_TRUE(bank.prepared());
    EXPECT_TRUE(ranFirst);
    EXPECT_TRUE(bank.holdsSamples(a));
    EXPECT_TRUE(bank.holdsSamples(b));
    EXPECT_FALSE(bank.holdsRecipe(a));
    EXPECT_FALSE(bank.holdsSamples(t));
    EXPECT_TRUE(bank.holdsRecipe(t)) << "the track's recipe goes before anything replaces its file";
    EXPECT_EQ(bank.residentBytes(), bytes(effect(0)) + bytes(effect(1)));

    EXPECT_EQ(bank.samples(t), synthesize(track(), RATE));
    EXPECT_TRUE(bank.holdsSamples(t));
    EXPECT_FALSE(bank.holdsRecipe(t));
    EXPECT_EQ(bank.residentBytes(), bytes(effect(0)) + bytes(effect(1)) + bytes(track()));
    EXPECT_EQ(bank.counts().synthesised, 3);
    EXPECT_EQ(bank.counts().read, 1);  // the track, played
}

TEST(SoundBank, WithoutACacheTheWorkerKeepsTracksToo) {
    SoundBank bank(RATE, SoundCache{});
    const SoundBank::Id t = bank.add(track());
    bank.prepareInBackground();
    bank.waitUntilPrepared();
    EXPECT_TRUE(bank.holdsSamples(t)) << "made once, it would have to be made again";
    EXPECT_FALSE(bank.holdsRecipe(t));
}

// The game asks for sounds while the worker is making them: each is made once, by whichever came
// first, and whoever waits gets the same samples.
TEST(SoundBank, EachSoundIsMadeOnceWhoeverAsksForItFirst) {
    SoundBank bank(RATE, SoundCache{});
    constexpr int N = 12;
    for (int i = 0; i < N; ++i) bank.add(effect(i));
    bank.add(track());
    bank.prepareInBackground();
    EXPECT_EQ(bank.samples(N), synthesize(track(), RATE));
    for (int i = N - 1; i >= 0; --i) EXPECT_EQ(bank.samples(i), synthesize(effect(i), RATE)) << i;
    bank.waitUntilPrepared();
    EXPECT_EQ(bank.counts().synthesised, N + 1);
}

TEST(SoundBank, EndsWhileItsWorkerIsStillMaking) {
    test::TempDir dir;
    for (int round = 0; round < 3; ++round) {
        SoundBank bank(RATE, SoundCache(dir.path() + "/" + std::to_string(round)));
        for (int i = 0; i < 4; ++i) bank.add(track());
        bank.prepareInBackground();
    }
}

TEST(SoundBank, AReleasedSoundLetsItsSamplesGo) {
    SoundBank bank(RATE, SoundCache{});
    const SoundBank::Id id = bank.addSamples(std::vector<std::int16_t>(1000, 7));
    EXPECT_EQ(bank.residentBytes(), 2000u);
    bank.release(id);
    EXPECT_EQ(bank.residentBytes(), 0u);
    EXPECT_FALSE(bank.holdsSamples(id));
}

}  // namespace
}  // namespace pelmo
