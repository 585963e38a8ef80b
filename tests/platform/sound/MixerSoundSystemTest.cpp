/*
 * Runs the sound system on SDL's dummy audio driver and checks it from three sides: the handles
 * that play() returns, the volumes of SDL_mixer's channels, and the samples that come out of the
 * mix. Most sounds are a constant level, so one output sample shows which sound plays and at what
 * gain. Output collects those samples on the audio thread while the test thread polls them through
 * atomics. The fixture hooks Output in only for tests that call listen(), and unhooks it before
 * anything is destroyed. Tests of starting, falling back and outliving the system build their own
 * instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>
#include <nlohmann/json.hpp>

#include "platform/sound/MixerSoundSystem.h"
#include "platform/sound/SoundNotice.h"
#include "platform/sound/SoundRecipe.h"
#include "support/AllocationCount.h"

namespace pelmo {
namespace {

// With this many loops a play does not end during a test, so a channel falls silent only when
// something stops it.
constexpr std::int32_t FOREVER = std::numeric_limits<std::int32_t>::max();

// One sample for each step at 44100 Hz, a fraction cut off: 500 ms gives 22050 samples.
std::vector<std::int16_t> constant(std::int16_t level, double ms) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(ms * 44100 / 1000), level);
}

// The volumes of the mixer channels now playing, whichever they are.
std::multiset<int> playingVolumes() {
    // A multiset, because the tests do not depend on which channel a play gets, and two plays may
    // share a volume. Passing -1 to Mix_Volume reads the volume without setting it. The scale ends
    // at 128, so 0.25 shows as 32.
    std::multiset<int> v;
    for (int i = 0; i < MixerSoundSystem::CHANNELS; ++i) {
        if (Mix_Playing(i)) v.insert(Mix_Volume(i, -1));
    }
    return v;
}

// Listens to the mixed output on the audio thread.
struct Output {
    std::atomic<int> first{0};  // the first left sample of the latest buffer
    std::atomic<int> buffers{0};
    std::atomic<int> frames{0};  // of the latest buffer
    std::atomic<bool> mixed{false};  // a buffer held two different non-zero values

    // SDL_mixer calls this on the audio thread after mixing each buffer. It takes a plain
    // function, so the object comes in through udata.
    static void SDLCALL listen(void* udata, Uint8* stream, int len) {
        auto* self = static_cast<Output*>(udata);
        const auto* s = reinterpret_cast<const std::int16_t*>(stream);
        const int n = len / 2;
        for (int i = 1; i < n; ++i) {
            // Zeros are left out, so a sound that starts or stops inside a buffer does not count
            // as a mix of two levels. Nothing clears the flag, so one such buffer is remembered
            // until the end of the test.
            if (s[i] != 0 && s[0] != 0 && s[i] != s[0]) self->mixed = true;
        }
        self->first = n > 0 ? s[0] : 0;
        self->frames = n;
        // Counted last: whoever sees the new count also sees the values stored for that buffer.
        ++self->buffers;
    }

    // Waits for the audio thread to mix the level; the dummy driver mixes in real time.
    bool hears(int level) {
        // Up to 2000 waits of 5 ms, so at least ten seconds before giving up. Only the latest
        // buffer is looked at, so the level has to last; a short sound could pass between two
        // looks.
        for (int i = 0; i < 2000; ++i) {
            if (first.load() == level) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

class MixerSoundSystemTest : public testing::Test {
protected:
    // This body runs before the members are destroyed, and output goes before sound. Without it
    // the audio thread could still call listen on an Output that is gone.
    ~MixerSoundSystemTest() override { Mix_SetPostMix(nullptr, nullptr); }

    // Opens the system at once instead of at the first play, so the hook is in place before any
    // sound starts. A failed ASSERT leaves only this helper, not the test that called it.
    void listen() {
        ASSERT_TRUE(sound.open());
        Mix_SetPostMix(&Output::listen, &output);
    }

    // ctest sets the dummy driver; a run by hand gets it too, before the system opens.
    bool dummy = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;
    MixerSoundSystem sound;
    Output output;
};

TEST_F(MixerSoundSystemTest, OpensOnTheDummyDriver) {
    EXPECT_TRUE(sound.open());
    EXPECT_TRUE(sound.opened());
    EXPECT_TRUE(sound.silent());
    EXPECT_EQ(sound.sampleRate(), 44100);
    // An argument of -1 asks for the number of channels and changes nothing.
    EXPECT_EQ(Mix_AllocateChannels(-1), MixerSoundSystem::CHANNELS);
}

TEST_F(MixerSoundSystemTest, MixesLongBuffersOnTheDummyDriverWhereNothingIsHeard) {
    listen();
    sound.addSamples("hum", constant(1000, 1000));
    ASSERT_TRUE(sound.play("hum", 0, FOREVER, 1));
    ASSERT_TRUE(output.hears(1000));
    EXPECT_EQ(output.frames.load(), MixerSoundSystem::SILENT_BUFFER_FRAMES);
    EXPECT_GT(MixerSoundSystem::SILENT_BUFFER_FRAMES, MixerSoundSystem::BUFFER_FRAMES);
}

TEST(MixerSoundSystemStart, OpensNothingUntilTheFirstPlay) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    RecordingNotices notices;
    MixerSoundSystem sound;
    sound.setNotices(notices);
    sound.addSamples("hum", constant(1000, 200));
    // SDL keeps this state for the whole process, so a system left alive by an earlier test would
    // show up here too.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the audio device opened before anything played";
    EXPECT_EQ(sound.play("nothing such", 0, 1, 1), nullptr);
    EXPECT_EQ(sound.play("nothing such", 0, 1, 1), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "an unknown sound opened the device";
    EXPECT_EQ(notices.count(SoundNotice::unknownSound), 1u) << "told once a name: " << notices.printed();
    EXPECT_EQ(notices.first(SoundNotice::unknownSound).subject, "nothing such");
    auto c = sound.play("hum", 0, FOREVER, 1);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->playing());
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_TRUE(sound.opened());
}

TEST_F(MixerSoundSystemTest, PlaysStopsAndKnowsItsSounds) {
    sound.addSamples("hum", constant(1000, 1000));
    EXPECT_TRUE(sound.has("hum"));
    EXPECT_FALSE(sound.has("Hum"));
    EXPECT_EQ(sound.play("Hum", 0, 1, 1), nullptr);

    auto a = sound.play("hum", 0, FOREVER, 1);
    auto b = sound.play("hum", 0, FOREVER, 1);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->playing());
    EXPECT_TRUE(b->playing());
    a->stop();
    EXPECT_FALSE(a->playing());
    EXPECT_TRUE(b->playing());
    sound.stopAll();
    EXPECT_FALSE(b->playing());
    EXPECT_TRUE(playingVolumes().empty());
}

TEST_F(MixerSoundSystemTest, AStaleHandleLeavesTheNextPlayOnItsChannelAlone) {
    sound.addSamples("hum", constant(1000, 1000));
    auto old = sound.play("hum", 0, FOREVER, 0.5);
    ASSERT_TRUE(old);
    old->stop();
    auto fresh = sound.play("hum", 0, FOREVER, 0.25);  // takes the channel just freed
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(old->playing());
    // Were the stale handle still tied to the channel, this would raise it to 128 and the next
    // line would silence it. The fresh play must stay at 0.25 × 128 = 32.
    old->setVolume(1);
    old->stop();
    EXPECT_TRUE(fresh->playing());
    EXPECT_EQ(playingVolumes(), (std::multiset<int>{32}));
}

TEST_F(MixerSoundSystemTest, RepeatedEffectsReuseTheirHandlesAndAllocateNothing) {
    sound.addSamples("tick", constant(1000, 1000));
    auto play = [&] {
        // The test's hold on the handle ends with the lambda, which is what lets the next play use
        // it again.
        auto c = sound.play("tick", 0, 1, 0.5);
        ASSERT_TRUE(c);
        c->stop();  // frees the channel, so the next play takes it again
    };
    play();  // the first play on a channel makes its handle
    const long long before = test::allocationCount();
    for (int i = 0; i < 50; ++i) play();
    EXPECT_EQ(test::allocationCount(), before);

    // A handle still held keeps its own play: the next one on that channel gets a new handle.
    auto held = sound.play("tick", 0, 1, 0.5);
    ASSERT_TRUE(held);
    held->stop();
    auto next = sound.play("tick", 0, FOREVER, 0.25);
    ASSERT_TRUE(next);
    // Comparing addresses is sound here because held is still alive, so its memory cannot have
    // been given to next.
    EXPECT_NE(next.get(), held.get());
    held->setVolume(1);
    EXPECT_TRUE(next->playing());
    EXPECT_EQ(playingVolumes(), (std::multiset<int>{32}));
}

TEST_F(MixerSoundSystemTest, ANewVolumeAppliesToItsOwnChannelOnly) {
    sound.addSamples("hum", constant(1000, 1000));
    auto a = sound.play("hum", 0, FOREVER, 0.25);
    auto b = sound.play("hum", 0, FOREVER, 0.75);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(playingVolumes(), (std::multiset<int>{32, 96}));
    a->setVolume(0.5);
    EXPECT_EQ(a->volume(), 0.5);
    EXPECT_EQ(b->volume(), 0.75);
    EXPECT_EQ(playingVolumes(), (std::multiset<int>{64, 96}));
    // The mixer's own volume stops at 128, so 3 shows as 128 here; the part above one is a matter
    // of gain.
    a->setVolume(3);
    EXPECT_EQ(playingVolumes(), (std::multiset<int>{96, 128}));
}

TEST_F(MixerSoundSystemTest, EveryChannelBusyAnswersNull) {
    sound.addSamples("hum", constant(1000, 100));
    // Keeps the handles so that one chosen channel can be freed below. The sound lasts only 100
    // ms, but it loops, so no channel comes free by itself.
    std::vector<std::shared_ptr<SoundChannel>> all;
    for (int i = 0; i < MixerSoundSystem::CHANNELS; ++i) {
        all.push_back(sound.play("hum", 0, FOREVER, 1));
        ASSERT_TRUE(all.back()) << "play " << i;
    }
    EXPECT_EQ(sound.play("hum", 0, FOREVER, 1), nullptr);
    all[7]->stop();
    EXPECT_NE(sound.play("hum", 0, FOREVER, 1), nullptr);
}

TEST_F(MixerSoundSystemTest, AnOffsetAtOrPastTheEndPlaysNothing) {
    // The note's 80 ms and the release of 20 make 100 ms, so 99.9 is the last offset tried that
    // still plays. A negative offset plays as well.
    SoundRecipe r = SoundRecipe::fromJson(nlohmann::json::parse(R"({"notes": [{"note": "C5", "len": 80}], "release": 20})")).value();
    sound.addSound("blip", r);
    EXPECT_NE(sound.play("blip", -5, 1, 1), nullptr);
    EXPECT_NE(sound.play("blip", 99.9, 1, 1), nullptr);
    EXPECT_EQ(sound.play("blip", 100, 1, 1), nullptr);
    EXPECT_EQ(sound.play("blip", 5000, 1, 1), nullptr);
    // Far more than any integer sample index can hold, and still just an offset past the end.
    EXPECT_EQ(sound.play("blip", 1e300, 1, 1), nullptr);
}

TEST_F(MixerSoundSystemTest, SoundsAddedTogetherAreEachTheirOwn) {
    std::map<std::string, SoundRecipe> recipes;
    for (int i = 0; i < 12; ++i) {
        const std::string json = R"({"notes": [{"note": "C5", "len": )" + std::to_string(40 * (i + 1)) + R"(}], "release": 20})";
        recipes.emplace("s" + std::to_string(i), SoundRecipe::fromJson(nlohmann::json::parse(json)).value());
    }
    // The map is sorted by text, so s10 and s11 come before s2. A sound filed under its position
    // instead of its name would have the wrong length below.
    sound.addSounds(recipes);
    for (int i = 0; i < 12; ++i) {
        const std::string name = "s" + std::to_string(i);
        ASSERT_TRUE(sound.has(name)) << name;
        // Each is as long as its own recipe: playable just before its end, not at it.
        const double end = 40.0 * (i + 1) + 20;
        EXPECT_NE(sound.play(name, end - 1, 1, 1), nullptr) << name;
        EXPECT_EQ(sound.play(name, end, 1, 1), nullptr) << name;
    }
}

TEST_F(MixerSoundSystemTest, AnOffsetPlaysAndLoopsFromThere) {
    // 500 ms at 1000, then 500 ms at 3000. An offset of 500 starts exactly at the step, so hearing
    // 1000 would mean a wrong start or a loop back to the beginning.
    auto pcm = constant(1000, 500);
    auto later = constant(3000, 500);
    pcm.insert(pcm.end(), later.begin(), later.end());
    sound.addSamples("steps", std::move(pcm));
    listen();
    auto c = sound.play("steps", 500, FOREVER, 1);
    ASSERT_TRUE(c);
    ASSERT_TRUE(output.hears(3000));
    // Lets 30 more buffers through, so that more than the start is checked. The wait is bounded,
    // so a mixer that has stopped fails the test instead of hanging it.
    const int seen = output.buffers.load();
    for (int i = 0; i < 2000 && output.buffers.load() < seen + 30; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(output.buffers.load(), seen + 30) << "the mixer stopped mixing";
    EXPECT_EQ(output.first.load(), 3000);
    EXPECT_FALSE(output.mixed.load()) << "the first half sounded";
}

TEST_F(MixerSoundSystemTest, VolumesAboveOneAmplifyWithClippingUntilTheChannelIsReused) {
    sound.addSamples("hum", constant(1000, 1000));
    sound.addSamples("loud", constant(20000, 1000));
    listen();
    // The level times the volume is what should come out: 1000 × 2 = 2000, and later 500 and 1500.
    auto c = sound.play("hum", 0, FOREVER, 2);
    ASSERT_TRUE(c);
    EXPECT_TRUE(output.hears(2000));
    c->setVolume(0.5);
    EXPECT_TRUE(output.hears(500));
    c->setVolume(1.5);
    EXPECT_TRUE(output.hears(1500));
    c->stop();
    EXPECT_TRUE(output.hears(0));

    auto l = sound.play("loud", 0, FOREVER, 2);  // same channel, a gain again
    ASSERT_TRUE(l);
    // 20000 × 2 is 40000, beyond 16 bits, so it must stop at 32767 and not wrap to a negative
    // value.
    EXPECT_TRUE(output.hears(32767));
    l->stop();
    EXPECT_TRUE(output.hears(0));

    auto plain = sound.play("hum", 0, FOREVER, 1);  // same channel: no gain may survive
    ASSERT_TRUE(plain);
    EXPECT_TRUE(output.hears(1000));
    // A channel started at 1 and raised later gets its gain then.
    plain->setVolume(2.5);
    EXPECT_TRUE(output.hears(2500));
}

TEST_F(MixerSoundSystemTest, ReplacingASoundStopsItsPlays) {
    sound.addSamples("hum", constant(1000, 1000));
    auto c = sound.play("hum", 0, FOREVER, 1);
    // A play from an offset has to stop like one from the start when its samples are replaced.
    auto v = sound.play("hum", 200, FOREVER, 1);
    ASSERT_TRUE(c && v);
    sound.addSamples("hum", constant(500, 100));
    EXPECT_FALSE(c->playing());
    EXPECT_FALSE(v->playing());
    EXPECT_EQ(sound.play("hum", 200, 1, 1), nullptr);  // the new sound is shorter
    EXPECT_NE(sound.play("hum", 50, 1, 1), nullptr);
}

TEST(MixerSoundSystemFallback, WithoutADeviceItRunsSilentlyOnTheDummyDriver) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer getenv gave. Afterwards before is only
    // tested for null, which tells an unset variable from an empty one.
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        RecordingNotices notices;
        MixerSoundSystem sound;
        sound.setNotices(notices);
        EXPECT_TRUE(sound.open());
        EXPECT_TRUE(sound.opened());
        EXPECT_TRUE(sound.silent());
        EXPECT_EQ(notices.count(SoundNotice::silentDevice), 1u) << notices.printed();
        // The silent device is the only thing reported; the failed driver brings no second notice.
        EXPECT_EQ(notices.all().size(), 1u) << notices.printed();
        sound.addSamples("hum", constant(1000, 200));
        auto c = sound.play("hum", 0, FOREVER, 1);
        ASSERT_TRUE(c);
        EXPECT_TRUE(c->playing());
    }
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

TEST(MixerSoundSystemHandles, OutliveTheirSystemHarmlessly) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::shared_ptr<SoundChannel> c;
    {
        MixerSoundSystem sound;
        sound.addSamples("hum", constant(1000, 200));
        c = sound.play("hum", 0, FOREVER, 0.5);
        ASSERT_TRUE(c);
    }
    EXPECT_FALSE(c->playing());
    // With the system gone there is no channel to change, but the handle still remembers the
    // volume, and without a cap at 1.
    c->setVolume(2);
    c->stop();
    EXPECT_EQ(c->volume(), 2);
}

}  // namespace
}  // namespace pelmo
