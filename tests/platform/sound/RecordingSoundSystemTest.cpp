/*
 * Pins down how the sound system that logs play requests behaves. Sounds are registered first with
 * a length or a recipe; play then logs the request and hands back a channel, or null when nothing
 * would sound. The logged entry and the caller share that channel, so a later stop or volume
 * change shows up through the log too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/sound/RecordingSoundSystem.h"

namespace pelmo {
namespace {

TEST(RecordingSoundSystem, RecordsEveryPlayInOrder) {
    RecordingSoundSystem sound;
    sound.addSound("ClickSound", 120);
    sound.addSound("Main3Sound", 8000);
    EXPECT_TRUE(sound.has("ClickSound"));
    EXPECT_FALSE(sound.has("clickSound"));

    EXPECT_TRUE(sound.play("ClickSound", 0, 0, 1));
    EXPECT_TRUE(sound.play("Main3Sound", 20, 30000, 0.7));
    EXPECT_TRUE(sound.play("ClickSound", 0, 1, 2.5));
    EXPECT_EQ(sound.play("clickSound", 0, 0, 1), nullptr);
    EXPECT_EQ(sound.play("ClickSound", 120, 0, 1), nullptr);  // starts at the end: nothing to hear

    const std::vector<SoundPlay> expected = {
        {"ClickSound", 0, 0, 1, nullptr},
        {"Main3Sound", 20, 30000, 0.7, nullptr},
        {"ClickSound", 0, 1, 2.5, nullptr},
        {"ClickSound", 120, 0, 1, nullptr},
    };
    // The expected entries carry null channels although three of these plays returned one, so
    // equality of SoundPlay leaves the channel out; the next line checks it separately for the
    // last play.
    EXPECT_EQ(sound.plays(), expected);
    EXPECT_EQ(sound.plays().back().channel, nullptr);
    // A name that was not registered goes to this list and not into plays().
    EXPECT_EQ(sound.unknownPlays(), (std::vector<std::string>{"clickSound"}));
    EXPECT_EQ(sound.takePlays(), expected);
    EXPECT_TRUE(sound.plays().empty());
    sound.play("ClickSound", 0, 0, 0.3);
    EXPECT_EQ(sound.plays(), (std::vector<SoundPlay>{{"ClickSound", 0, 0, 0.3, nullptr}}));
}

TEST(RecordingSoundSystem, ChannelsRememberStopsAndVolumes) {
    RecordingSoundSystem sound;
    sound.addSound("Main1Sound", 4000);
    auto bgm = sound.play("Main1Sound", 0, 30000, 0.7);
    auto other = sound.play("Main1Sound", 0, 1, 1);
    ASSERT_TRUE(bgm && other);
    EXPECT_EQ(sound.plays()[0].channel, bgm);
    EXPECT_TRUE(bgm->playing());
    bgm->setVolume(0);
    bgm->setVolume(0.7);
    EXPECT_EQ(bgm->volume(), 0.7);
    // Only setVolume calls are logged; the 0.7 given to play is the starting volume and adds no
    // entry.
    EXPECT_EQ(sound.plays()[0].channel->volumeChanges(), (std::vector<double>{0, 0.7}));
    EXPECT_TRUE(sound.plays()[1].channel->volumeChanges().empty());
    bgm->stop();
    EXPECT_FALSE(bgm->playing());
    EXPECT_TRUE(sound.plays()[0].channel->stopped());
    EXPECT_TRUE(other->playing());

    sound.stopAll();
    EXPECT_FALSE(other->playing());
    EXPECT_EQ(sound.stopAllCount(), 1);
    auto after = sound.play("Main1Sound", 0, 1, 1);
    EXPECT_TRUE(after->playing());  // stopAll stops what played, not what comes next
}

TEST(RecordingSoundSystem, RecipesGiveTheLength) {
    RecordingSoundSystem sound;
    SoundRecipe quiet;
    quiet.silence = true;
    quiet.lengthMs = 1000;
    sound.addSound("DummyBGM", quiet);
    // With a length of 1000 ms, 999 is the last whole offset that still sounds; 1000 is the end.
    EXPECT_NE(sound.play("DummyBGM", 999, 1, 1), nullptr);
    EXPECT_EQ(sound.play("DummyBGM", 1000, 1, 1), nullptr);
}

}  // namespace
}  // namespace pelmo
