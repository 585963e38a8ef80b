/*
 * Drives the script runner with short texts and checks its status, answers and complaints, then
 * tests the field list behind `print` directly. Each script goes through run(), which builds a
 * fresh runner, so tests share no game. Within a script order counts: `device`, `server` and
 * `record` lines are refused once a game has started, `frames` and `wait` move the virtual clock,
 * and `print` tells what holds at that point. A refused line ends the script with status 2, and
 * what was printed before it still stands.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Main.h"
#include "platform/core/FieldList.h"
#include "runner/ScriptRunner.h"
#include "support/ClosedPort.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

// What one script left behind: status 0 when it ran to its end, 2 when a line was refused. The two
// texts stay apart so that a test can compare `out` as a whole and show `err` when the status is
// wrong.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// The game in these scripts has a content server of its own that answers nothing, so that what
// listens on this machine's ports never changes what they print.
Settings noServer(const test::ClosedPort& port) {
    Settings s = Settings::defaults();
    s.domain = port.server();
    return s;
}

// Plays one script in a new runner with no earlier game. The streams and the closed port are
// declared before the runner and so are destroyed after it, since the runner writes to those
// streams and its game is pointed at that port.
Outcome run(const std::string& script) {
    std::ostringstream out, err;
    const test::ClosedPort closed;
    ScriptRunner runner(out, err, PELMO_ASSET_DIR, noServer(closed));
    std::istringstream in(script);
    int status = runner.run(in);
    return {status, out.str(), err.str()};
}

// Walks through kinds of answer `print` gives: fields of Main and the scene, properties of display
// objects, sounds and the exit state. fpsOkFlg is read on both sides of ten frames because `start`
// alone leaves it 0. A name that nothing answers to prints `<missing>` and the script goes on, so
// the status stays 0.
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
    // The whole text is compared, which pins the order of the lines and lets no extra one pass.
    // The doubled `print sounds` shows that asking empties the list: the first answer names two
    // sounds, the second none.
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

// Looks at record values from both ends: as the started game holds them, then as
// storeValueFromJson types them. The key decides the type when the JSON fits it; other valid JSON
// is kept as a double or as text and not refused.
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
    // Three numbers were given and thirteen come back: the game fills a short list up with zeros.
    EXPECT_NE(r.out.find("main souchiNumArray = [1,2,3,0,0,0,0,0,0,0,0,0,0]\n"), std::string::npos) << r.out;

    // tapCount is an integer key, so 12 becomes a 32-bit integer, while the 12.5 below has no
    // integer form and stays a double rather than being cut to 12.
    EXPECT_EQ(ScriptRunner::storeValueFromJson("tapCount", "12"), StoreValue(std::int32_t(12)));
    EXPECT_EQ(ScriptRunner::storeValueFromJson("tapCount", "12.5"), StoreValue(12.5));
    // money is a double key: even a whole 12 is stored as 12.0.
    EXPECT_EQ(ScriptRunner::storeValueFromJson("money", "12"), StoreValue(12.0));
    EXPECT_EQ(ScriptRunner::storeValueFromJson("money", "\"12\""), StoreValue(std::string("12")));
    EXPECT_EQ(ScriptRunner::storeValueFromJson("floorItemBuyFlgArray", "[[1,0,0],[0,1,0]]"), StoreValue(IntTable{{1, 0, 0}, {0, 1, 0}}));
    // One entry that is no number keeps the list from being an integer array, so the value falls
    // back to its JSON text, character for character.
    EXPECT_EQ(ScriptRunner::storeValueFromJson("souchiNumArray", "[1,\"x\"]"), StoreValue(std::string("[1,\"x\"]")));
    // Text that does not parse gives an empty result; a `record` line with such a value is refused
    // as not JSON, as the bad-line cases show.
    EXPECT_FALSE(ScriptRunner::storeValueFromJson("money", "{oops"));
}

// Ends a game, pokes at it, and starts another on the same folder. After `exit` the commands
// `frames`, `tap` and `press` are accepted and do nothing, unlike `frames` before any start, which
// is refused. Main is gone by then, so its field is missing, and the second start gives fpsOkFlg
// as 0 again although the first game ran twelve frames.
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
    // rfind with position 0 looks at the start alone, so this asks whether the line begins with
    // `save = {`.
    ASSERT_EQ(save.rfind("save = {", 0), 0u) << save;
    EXPECT_NE(save.find("\"initFlg\":1"), std::string::npos);
    // The value begins with the digits given to `clock`, so the save took the script's time and
    // not the machine's.
    EXPECT_NE(save.find("\"lastAppData\":1800000000"), std::string::npos);
    EXPECT_LT(save.find("\"floorItemBuyFlgArray\""), save.find("\"money\""));  // keys sorted
}

// `wait` moves the clock even with no game running: 1000000000000 + 1000 while it plays + 60000
// after the exit = 1000000061000, which the second game holds as nowTime. `exit` and `start` add
// nothing of their own.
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
        // A part of the expected error text, matched anywhere in it, so it need not be the whole
        // complaint.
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
        {"server 127.0.0.1/app_p\n", "line 1: '127.0.0.1/app_p' is not HOST[:PORT]"},
        {"server host:0\n", "line 1: 'host:0' is not HOST[:PORT]: the port 0 is not from 1 to 65535"},
        {"start\nserver 127.0.0.1:9\n", "line 2: 'server' must come before start"},
    };
    for (const Case& c : cases) {
        Outcome r = run(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << " said: " << r.err;
    }
}

// Every field and placed child of Main and the screens that the game's data tables name: each must
// print something, so a field left out of a class's printable list shows here.
TEST(ScriptRunner, EveryNamedFieldOfMainAndTheScreensPrints) {
    // Dotted names go through objects that Main holds: `ad_zengamen.adZengamen.adUrl` crosses two
    // of them. A name must match the printable list exactly, for an unknown one answers
    // `<missing>` and fails.
    const std::vector<std::string> mainFields = {
        // Application frame.
        "domain", "appID", "appName", "appFullName", "vNo", "stageWidth", "stageHeight", "displayWidth", "displaynHeight", "stdX", "stdY",
        // The save record's values that Main holds.
        "money", "tapCount", "totalMakeMoney", "moneyMax", "tapMakeMoney", "lastTime", "gameStartFlg", "tutoFlg", "lastFeverTime",
        "feverInfoFlg", "feverTimeNum", "feverTotalMoney", "feverMoneyMax", "floorOpenFlgArray", "souchiNumArray", "floorItemBuyFlgArray",
        "floorItemCheckFlgArray", "mainItemBuyFlgArray", "mainItemCheckFlgArray", "soundNg",
        // Production economy.
        "mps", "floorMpsArray", "nowTime", "snsFeverFlg", "moneySaveCnt", "FRAME_RATE", "MAIN_MPS", "MONEY_SAVE_CNT_MAX",
        "FEVER_KANKAKU_TIME", "SOUCHI_MPS_ARRAY",
        // Lifecycle and idle.
        "chudanFlg", "fps", "timer", "culcFlg", "houchiFrame", "HOUCHI_FRAME_MAX", "houchiPopFlg",
        // Sound.
        "soundTransform250", "soundTransform200", "soundTransform150", "soundTransform100", "soundTransform70", "soundTransform50",
        "soundTransform30", "soundTransform0", "clickSoundTransform", "mainTransform", "MAIN_VOLUME_STD", "mainSoundFlg", "mainChannel",
        "dummyChannel",
        // The full-screen web ad and the promotion panel, with their web-view controllers.
        "ad_zengamen.stat", "ad_zengamen.timerFlg", "ad_zengamen.timer", "ad_zengamen.displayWidth", "ad_zengamen.displaynHeight",
        "ad_zengamen.domain", "ad_zengamen.appID", "ad_zengamen.vNo", "ad_zengamen.adZengamen.adUrl", "ad_zengamen.adZengamen.adUrl_ram",
        "ad_zengamen.adZengamen.ngFlg", "ad_zengamen.adZengamen.compFlg", "ad_zengamen.adZengamen.StartFlg",
        "ad_zengamen.adZengamen.setFlg", "ad_zengamen.adZengamen.adX", "ad_zengamen.adZengamen.adY", "ad_zengamen.adZengamen.adW",
        "ad_zengamen.adZengamen.adH", "ad_zengamen.adZengamen.webView", "ad_appJisha.stat", "ad_appJisha.displayWidth",
        "ad_appJisha.displaynHeight", "ad_appJisha.adUrl", "ad_appJisha.adZengamen.adUrl", "ad_appJisha.adZengamen.adUrl_ram",
        "ad_appJisha.adZengamen.ngFlg", "ad_appJisha.adZengamen.compFlg", "ad_appJisha.adZengamen.StartFlg",
        "ad_appJisha.adZengamen.setFlg", "ad_appJisha.adZengamen.adX", "ad_appJisha.adZengamen.adY", "ad_appJisha.adZengamen.adW",
        "ad_appJisha.adZengamen.adH", "ad_appJisha.adZengamen.webView"};
    const std::vector<std::string> gameFields = {"floorTapFlg",
                                                 "floorTapY",
                                                 "feverStat",
                                                 "feverTsubuCntKiroku",
                                                 "newsOpenFlg",
                                                 "houchi_pop.stat",
                                                 "chara_field.feverStat",
                                                 "chara_field.feverDispStat",
                                                 "chara_field.feverDispCnt",
                                                 "chara_field.feverTsubuPosY"};
    // Paths below `@scene`, with a slash for each step down, asked with `visible`. A hidden child
    // passes, since `false` is an answer; what fails is a path where no child was placed.
    const std::vector<std::string> gameChildren = {"info_bar",
                                                   "chara_field",
                                                   "menu_bar",
                                                   "menu_bar/game_btn",
                                                   "menu_bar/shop_btn",
                                                   "menu_bar/data_btn",
                                                   "menu_bar/game_btn/info_mark",
                                                   "menu_bar/shop_btn/info_mark",
                                                   "news_btn",
                                                   "floor_pop",
                                                   "result_pop",
                                                   "tuto_pop",
                                                   "op_pop",
                                                   "houchi_pop",
                                                   "houchi_pop/close_btn",
                                                   "houchi_pop/ad_dummy",
                                                   "houchi_pop/waku6",
                                                   "tuto_mc1",
                                                   "tuto_mc2",
                                                   "start_logo",
                                                   "end_logo",
                                                   "culc_mc",
                                                   "loading",
                                                   "kakushi_left",
                                                   "kakushi_right",
                                                   "chara_field/tap_mc",
                                                   "chara_field/tap_mc/_in",
                                                   "chara_field/sea_mc",
                                                   "chara_field/feverYokoku_board",
                                                   "chara_field/feverYokoku_board/_in/time_text",
                                                   "chara_field/fever_btn",
                                                   "chara_field/limit_board",
                                                   "chara_field/limit_board/_in/time_text",
                                                   "chara_field/setsumei_mc",
                                                   "chara_field/count_text",
                                                   "chara_field/feverMoney_eff",
                                                   "chara_field/feverMoney_eff/_in/money_text"};
    // Some of these the first scene has too, such as feverStat and floorTapFlg, so an answer alone
    // does not prove that the shop is open; the test checks that separately at its end.
    const std::vector<std::string> shopFields = {"parentMC",
                                                 "floorArray",
                                                 "floorOpenFlgArray",
                                                 "souchiNumArray",
                                                 "floorMpsArray",
                                                 "floorItemBuyFlgArray",
                                                 "mainItemBuyFlgArray",
                                                 "gameFlg",
                                                 "feverStat",
                                                 "floorTapFlg",
                                                 "floorTapY",
                                                 "MAX_Y",
                                                 "MIN_Y",
                                                 "yScroll",
                                                 "houchi_pop.stat"};
    const std::vector<std::string> shopChildren = {"chara_field",
                                                   "info_bar",
                                                   "info_bar/_in/money_text",
                                                   "info_bar/_in/mps_text",
                                                   "info_bar/_in/sound_btn",
                                                   "info_bar/_in/jisha_icon",
                                                   "menu_bar",
                                                   "menu_bar/game_btn/info_mark",
                                                   "menu_bar/shop_btn/info_mark",
                                                   "item_pop",
                                                   "mainItem_pop",
                                                   "houchi_pop",
                                                   "kakushi_left",
                                                   "kakushi_right",
                                                   "culc_mc",
                                                   "loading"};

    // Asked after the second tap, when the data screen has taken the shop's place as the scene.
    const std::vector<std::string> dataFields = {"snsFeverStat", "lastSnsTime", "SNS_FEVER_TIME_KANKAKU", "feverStat",      "shopInfoFlg",
                                                 "gameFlg",      "op_pop.stat", "op_pop.modeFlg",         "houchi_pop.stat"};
    const std::vector<std::string> dataChildren = {"data_board",
                                                   "data_board/totalMakeMoney_text",
                                                   "data_board/moneyMax_text",
                                                   "data_board/tapCount_text",
                                                   "data_board/tapMakeMoney_text",
                                                   "data_board/feverTimeNum_text",
                                                   "data_board/feverTotalMoney_text",
                                                   "data_board/feverMoneyMax_text",
                                                   "data_logo",
                                                   "info_bar/_in/money_text",
                                                   "info_bar/_in/sound_btn",
                                                   "info_bar/_in/jisha_icon",
                                                   "menu_bar/game_btn/info_mark",
                                                   "menu_bar/shop_btn/info_mark",
                                                   "op_btn",
                                                   "op_pop",
                                                   "review_btn",
                                                   "priBtn",
                                                   "tw_btn",
                                                   "tw_btn/_in",
                                                   "line_btn",
                                                   "line_btn/_in",
                                                   "sns_mc",
                                                   "dummy_ad",
                                                   "ad_text",
                                                   "houchi_pop",
                                                   "culc_mc",
                                                   "loading",
                                                   "kakushi_left",
                                                   "kakushi_right"};

    // The record is that of a player past the tutorial. Twelve frames pass before the first
    // question, two more than the ten after which fpsOkFlg is seen at 1 in the first test.
    std::string script = "clock 1800000000000\nrecord initFlg 1\nrecord gameStartFlg 1\nrecord tutoFlg 7\nstart\nframes 12\n";
    std::vector<std::string> asked;
    // Adds the question to the script and to `asked` together, which keeps the two in step. The
    // taps and frames added straight to the script print nothing and so do not upset the pairing;
    // a `print` added that way would.
    auto ask = [&](const std::string& what) {
        script += "print " + what + "\n";
        asked.push_back(what);
    };
    for (const std::string& f : mainFields) ask("main " + f);
    for (const std::string& f : gameFields) ask("scene " + f);
    for (const std::string& c : gameChildren) ask("visible @scene/" + c);
    // From here `scene` and `@scene` mean the shop, once the frames after the tap have run. Moving
    // a block of questions across this line would put them to another screen.
    script += "tap @scene/menu_bar/shop_btn\nframes 12\n";
    ask("main shopScene");
    for (const std::string& f : shopFields) ask("scene " + f);
    for (const std::string& c : shopChildren) ask("visible @scene/" + c);
    script += "tap @scene/menu_bar/data_btn\nframes 12\n";
    ask("main dataScene");
    ask("main tweetANE");
    for (const std::string& f : dataFields) ask("scene " + f);
    for (const std::string& c : dataChildren) ask("visible @scene/" + c);

    Outcome r = run(script);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    // Pairs the n-th printed line with the n-th question. A line that is absent or starts with
    // another name stops the test, since the later pairs would be off as well; a `<missing>` fails
    // its own entry alone, so one run reports all the fields left out.
    for (const std::string& what : asked) {
        ASSERT_TRUE(std::getline(lines, line)) << "no answer for " << what;
        const std::string head = what + " = ";
        ASSERT_EQ(line.substr(0, head.size()), head) << line;
        EXPECT_NE(line.substr(head.size()), "<missing>") << what;
    }
    // Guards the pairs above: had a tap failed, the first scene could still have answered for the
    // names it shares with the others. A scene held by Main prints as its class name.
    EXPECT_NE(r.out.find("main shopScene = ShopScene\n"), std::string::npos) << "the shop did not open";
    EXPECT_NE(r.out.find("main dataScene = DataScene\n"), std::string::npos) << "the data screen did not open";
}

// The field list behind `print main` and `print scene`: each kind of value's text, the first field
// of a name winning, and dotted names reaching held objects (a null one answers nothing).
TEST(FieldList, TextsOfValuesAndDottedNames) {
    struct Inner {
        std::int32_t stat = 4;
        void printableFields(FieldList& f) const { f.add("stat", stat); }
    };
    struct Outer {
        Inner inner;
        // Stays null: a name below it must come back without an answer instead of being followed.
        const Inner* none = nullptr;
        // Prints as the number beneath it, so On gives 1.
        enum class Mode : std::int32_t { Off, On } mode = Mode::On;
        // Order matters for a repeated name: `count` is added as -3 and again as 99, and the cases
        // expect -3. nest() takes the address of a held object and puts its fields below a name,
        // so `inner.stat` reaches the 4 in Inner.
        void printableFields(FieldList& f) const {
            f.add("number", 17.25)
                .add("whole", 1e21)
                .add("count", std::int32_t{-3})
                .add("mode", mode)
                .add("text", "ab c")
                .add("list", IntArray{1, 2})
                .add("table", IntTable{{0, 1}, {}})
                .add("rates", std::vector<double>{0.1, 2})
                .add("lazy", [] { return std::string("made"); })
                .add("count", 99)
                .nest("inner", &inner)
                .nest("none", none);
        }
    };
    const Outer o;
    struct Case {
        const char* name;
        std::optional<std::string> text;
    };
    // Doubles come out in short form (17.25, 1e+21, and 2 without a decimal point), arrays as JSON
    // without spaces, an empty row as []. The entries with nullopt trace the dotted lookup:
    // `inner` alone names an object and has no text, `inner.` has no field after the dot,
    // `none.stat` meets the null pointer, and `innerstat` has no dot to split at.
    const Case cases[] = {
        {"number", "17.25"},
        {"whole", "1e+21"},
        {"count", "-3"},
        {"mode", "1"},
        {"text", "ab c"},
        {"list", "[1,2]"},
        {"table", "[[0,1],[]]"},
        {"rates", "[0.1,2]"},
        {"lazy", "made"},
        {"inner.stat", "4"},
        {"inner", std::nullopt},
        {"inner.", std::nullopt},
        {"none.stat", std::nullopt},
        {"innerstat", std::nullopt},
        {"nothing", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(fieldText(o, c.name), c.text) << c.name;
}

// Looks at the file's signature alone, so what the picture shows is not checked here.
TEST(ScriptRunner, ScreenshotWritesAPng) {
    const test::TempDir temp;
    const std::string file = temp.file("shot.png");
    Outcome r = run("start\nframes 12\nscreenshot " + file + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream f(file, std::ios::binary);
    // Zeroed first, so a file that is missing or too short leaves bytes that cannot match.
    char sig[8] = {};
    f.read(sig, 8);
    // A PNG file opens with the byte 0x89 and then the letters PNG; the first byte is skipped and
    // the next three are compared.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

}  // namespace
}  // namespace pelmo
