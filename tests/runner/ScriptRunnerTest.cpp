#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Main.h"
#include "runner/ScriptRunner.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome run(const std::string& script) {
    std::ostringstream out, err;
    ScriptRunner runner(out, err, PELMO_ASSET_DIR);
    std::istringstream in(script);
    int status = runner.run(in);
    return {status, out.str(), err.str()};
}

TEST(ScriptRunner, PrintsFieldsObjectsAndTheRecord) {
    Outcome r =
        run("# a new player's first seconds\n"
            "device android 1080x1920\n"
            "clock 1800000000000\n"
            "start\n"
            "print main displaynHeight\n"
            "print main stdY\n"
            "print main fpsOkFlg   # before the gate\n"
            "frames 10\n"
            "print main fpsOkFlg\n"
            "print main mps\n"
            "print main souchiNumArray\n"
            "print main nothing\n"
            "print visible @scene/loading\n"
            "print x @scene/houchi_pop\n"
            "print frame @scene/nowhere\n"
            "print scene feverStat\n"
            "print sounds\n"
            "print sounds\n"
            "print exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "main displaynHeight = 1137\n"
              "main stdY = -88\n"
              "main fpsOkFlg = 0\n"
              "main fpsOkFlg = 1\n"
              "main mps = 0.6\n"
              "main souchiNumArray = [0,0,0,0,0,0,0,0,0,0,0,0,0]\n"
              "main nothing = <missing>\n"
              "visible @scene/loading = false\n"
              "x @scene/houchi_pop = 5000\n"
              "frame @scene/nowhere = <missing>\n"
              "scene feverStat = 0\n"
              "sounds = DummyBGM@0 Main1Sound@0.7\n"
              "sounds = \n"
              "exit = none\n");
}

TEST(ScriptRunner, RecordValuesTakeTheKeysTypesAndTextStaysText) {
    Outcome r =
        run("clock 1800000000000\n"
            "record tutoFlg 7\n"
            "record gameStartFlg 1\n"
            "record initFlg 1\n"
            "record money \"lots\"\n"
            "record souchiNumArray [1,2,3]\n"
            "start\n"
            "print main money\n"
            "print main tutoFlg\n"
            "print main souchiNumArray\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("main money = 0\n"), std::string::npos) << r.out;  // text is no number
    EXPECT_NE(r.out.find("main tutoFlg = 7\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("main souchiNumArray = [1,2,3,0,0,0,0,0,0,0,0,0,0]\n"), std::string::npos) << r.out;

    EXPECT_EQ(ScriptRunner::storeValueFromJson("tapCount", "12"), StoreValue(std::int32_t(12)));
    EXPECT_EQ(ScriptRunner::storeValueFromJson("tapCount", "12.5"), StoreValue(12.5));
    EXPECT_EQ(ScriptRunner::storeValueFromJson("money", "12"), StoreValue(12.0));
    EXPECT_EQ(ScriptRunner::storeValueFromJson("money", "\"12\""), StoreValue(std::string("12")));
    EXPECT_EQ(ScriptRunner::storeValueFromJson("floorItemBuyFlgArray", "[[1,0,0],[0,1,0]]"), StoreValue(IntTable{{1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(ScriptRunner::storeValueFromJson("souchiNumArray", "[1,\"x\"]"), StoreValue(std::string("[1,\"x\"]")));
    EXPECT_FALSE(ScriptRunner::storeValueFromJson("money", "{oops"));
}

TEST(ScriptRunner, SaveIsSortedJsonAndExitThenStartIsARestart) {
    const test::TempDir temp;
    const std::string dir = temp.file("save");
    Outcome r =
        run("clock 1800000000000\n"
            "save " +
            dir +
            "\n"
            "start\n"
            "frames 12\n"
            "exit\n"
            "print exit\n"
            "frames 5   # the game has ended: nothing happens\n"
            "tap @scene/info_bar\n"
            "press 10 10\n"
            "print main fpsOkFlg\n"
            "start\n"
            "print main fpsOkFlg\n"
            "print save\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string exitLine, ended, restarted, save;
    std::getline(lines, exitLine);
    std::getline(lines, ended);
    std::getline(lines, restarted);
    std::getline(lines, save);
    EXPECT_EQ(exitLine, "exit = 0");
    EXPECT_EQ(ended, "main fpsOkFlg = <missing>");
    EXPECT_EQ(restarted, "main fpsOkFlg = 0");
    ASSERT_EQ(save.rfind("save = {", 0), 0u) << save;
    EXPECT_NE(save.find("\"initFlg\":1"), std::string::npos);
    EXPECT_NE(save.find("\"lastAppData\":1800000000"), std::string::npos);
    EXPECT_LT(save.find("\"floorItemBuyFlgArray\""), save.find("\"money\""));  // keys sorted
}

TEST(ScriptRunner, ARestartGoesOnFromTheTimeTheGameEndedPlusTheWait) {
    Outcome r =
        run("clock 1000000000000\n"
            "start\n"
            "wait 1000\n"
            "exit\n"
            "wait 60000\n"
            "start\n"
            "print main nowTime\n"
            "record money \"a#b\"  # a '#' inside a JSON string is no comment\n");
    ASSERT_EQ(r.status, 2) << r.err;  // the record after start is refused, but only after the print
    EXPECT_EQ(r.out, "main nowTime = 1000000061000\n");
    EXPECT_NE(r.err.find("'record' must come before start"), std::string::npos) << r.err;
}

TEST(ScriptRunner, ABadLineStopsWithItsNumberAndReason) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"start\nfly away\n", "line 2: unknown command 'fly'"},
        {"frames 3\n", "line 1: 'frames' needs the game started first"},
        {"device toaster 640x960\n", "line 1: unknown device 'toaster'"},
        {"device ios 640by960\n", "line 1: '640by960' is not a size"},
        {"start\ndevice ios 640x960\n", "line 2: 'device' must come before start"},
        {"start\nframes many\n", "line 2: 'many' is not a count"},
        {"start\ntap @scene/nothing\n", "line 2: no display object at '@scene/nothing'"},
        {"start\nprint colour @scene\n", "line 2: unknown print"},
        {"record money {\n", "line 1: record money: the value is not JSON"},
        {"start\nframes 2.5\n", "line 2: '2.5' is not a count of frames"},
        {"start\nwait nan\n", "line 2: 'nan' is not a number of milliseconds"},
        {"start\nstart\n", "line 2: the game is running"},
        {"device android 0x960\n", "line 1: the size 0x960 must be from 1 to 20000"},
        {"clock 1\nrecord monye 5\n", "line 2: record monye: 'monye' is no key of the save record"},
    };
    for (const Case& c : cases) {
        Outcome r = run(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << " said: " << r.err;
    }
}

TEST(ScriptRunner, ScreenshotWritesAPng) {
    const test::TempDir temp;
    const std::string file = temp.file("shot.png");
    Outcome r = run("start\nframes 12\nscreenshot " + file + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream f(file, std::ios::binary);
    char sig[8] = {};
    f.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

}  // namespace
}  // namespace pelmo
