// The scripted runner as a game on a record: it holds the record's lock from a start until the
// game ends, and says on stderr what a full disk kept from being saved.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/store/RecordLock.h"
#include "runner/ScriptRunner.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

int runPart(ScriptRunner& runner, const std::string& script) {
    std::istringstream in(script);
    return runner.run(in);
}

TEST(RecordScript, AStartOnARecordAnotherGameHoldsIsRefusedAndAnExitLetsItGo) {
    const test::TempDir temp;
    const std::string dir = temp.file("save");
    {
        RecordLock other = RecordLock::take(dir, "pelmo", "the game", true);
        ASSERT_TRUE(other.held());
        std::ostringstream out, err;
        ScriptRunner runner(out, err, PELMO_ASSET_DIR);
        testing::internal::CaptureStderr();
        EXPECT_EQ(runPart(runner, "save " + dir + "\nstart\nframes 5\n"), 2);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.str().find("line 2: the save folder " + dir + " is in use by another game"), std::string::npos) << err.str();
        EXPECT_NE(said.find("the game is already running on the save folder " + dir), std::string::npos) << said;
        EXPECT_FALSE(runner.main());
    }
    std::ostringstream out, err;
    ScriptRunner runner(out, err, PELMO_ASSET_DIR);
    ASSERT_EQ(runPart(runner, "clock 1800000000000\nsave " + dir + "\nstart\nframes 5\n"), 0) << err.str();
    EXPECT_EQ(RecordLock::take(dir, "pelmo", "the game", false).state(), RecordLock::State::heldElsewhere) << "held while it plays";
    ASSERT_EQ(runPart(runner, "exit\n"), 0) << err.str();
    EXPECT_TRUE(RecordLock::take(dir, "pelmo", "the game", false).held()) << "let go at exit";
    ASSERT_EQ(runPart(runner, "start\nframes 5\nprint main fpsOkFlg\n"), 0) << err.str();
    EXPECT_NE(out.str().find("main fpsOkFlg = 0"), std::string::npos) << "a restart on the same folder";
}

// A player past the tutorial on a record in `dir`; its journal folded in by a trip to the
// background, so that filling the disk leaves no space to win back from it.
std::string playerOnARecordIn(const std::string& dir) {
    return "clock 1800000000000\nsave " + dir +
           "\nrecord initFlg 1\nrecord gameStartFlg 1\nrecord tutoFlg 7\nstart\nframes 30\ndeactivate\nactivate\n";
}

// Taps on the chocolate, each followed by two frames: enough saves fall due to meet a full disk.
std::string taps(int count) {
    std::string play;
    for (int i = 0; i < count; ++i) play += "tap @scene/chara_field/tap_mc\nframes 2\n";
    return play;
}

TEST(RecordScript, AFullDiskAtExitSaysWhatWasNotSavedAndWhereTheRecordIs) {
    test::SmallDisk disk(1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    const std::string dir = disk.path() + "/save";
    std::ostringstream out, err;
    ScriptRunner runner(out, err, PELMO_ASSET_DIR);
    testing::internal::CaptureStderr();
    ASSERT_EQ(runPart(runner, playerOnARecordIn(dir)), 0) << err.str();
    disk.fill();
    ASSERT_EQ(runPart(runner, taps(40) + "frames 50\nexit\n"), 0) << err.str();
    const std::string said = testing::internal::GetCapturedStderr();
    const auto lost = said.find("pelmo store: the last changes could not be written to " + dir + "/pelmo.db");
    ASSERT_NE(lost, std::string::npos) << said;
    const std::string line = said.substr(lost, said.find('\n', lost) - lost);
    EXPECT_NE(line.find("not saved"), std::string::npos) << line;
    EXPECT_NE(line.find("pieces"), std::string::npos) << "what the game held: " << line;
    EXPECT_NE(said.find("flush failed"), std::string::npos) << "the first refused save was told as it happened: " << said;
}

// The player hears of it in the window too: once when the saves stop reaching the disk, once when
// they reach it again.
TEST(RecordScript, TheNoticeLineTellsWhenSavesStopAndWhenTheyResume) {
    test::SmallDisk disk(1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    const std::string dir = disk.path() + "/save";
    std::ostringstream out, err;
    ScriptRunner runner(out, err, PELMO_ASSET_DIR);
    testing::internal::CaptureStderr();
    ASSERT_EQ(runPart(runner, playerOnARecordIn(dir) + "frames 30\nprint main noticeLine.stat\n"), 0) << err.str();
    disk.fill();
    ASSERT_EQ(runPart(runner, taps(40) + "frames 50\nprint main noticeLine.text\nframes 240\nprint main noticeLine.stat\n"), 0) << err.str();
    disk.freeSpace();
    ASSERT_EQ(runPart(runner, "frames 50\nprint main noticeLine.text\nexit\n"), 0) << err.str();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.str(),
              "main noticeLine.stat = 0\n"
              "main noticeLine.text = 지금은 저장할 수 없어요 · 곧 다시 저장할게요\n"
              "main noticeLine.stat = 0\n"
              "main noticeLine.text = 다시 저장했어요\n");
}

}  // namespace
}  // namespace pelmo
