/*
 * Checks how a set latency moves the full-screen web ad on the virtual clock. runScript() plays a
 * whole script in a new runner and hands back its answers and complaints. One test has the ad page
 * arrive just inside and just past the time limit, from a content server on this machine; the
 * other checks where and with what value `latency` is refused.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "runner/ScriptRunner.h"
#include "support/ClosedPort.h"
#include "support/ContentServer.h"

namespace pelmo {
namespace {

// Each script names its server; until it does, the game's is a port that answers nothing.
std::string runScript(const std::string& script, int& status) {
    std::ostringstream out, err;
    const test::ClosedPort closed;
    Settings settings = Settings::defaults();
    settings.domain = closed.server();
    ScriptRunner runner(out, err, PELMO_ASSET_DIR, settings);
    std::istringstream in(script);
    status = runner.run(in);
    // Errors follow the answers in one string, so a test can search for either and show both when
    // it fails.
    return out.str() + err.str();
}

// With a latency the ad page comes on the virtual clock: 2.9 s after the request it shows within the
// limit, 3.1 s after it the limit has closed the ad first.
TEST(ScriptRunner, LatencyDelaysTheAdPageOnTheVirtualClock) {
    test::ContentServer server;
    for (int latency : {2900, 3100}) {
        SCOPED_TRACE(latency);
        int status = 0;
        // Frames are 1000/24 ms long, so after the request 69 of them make 2875 ms, 70 make 2916
        // and 73 make 3041. With 2900 the page falls due between the first two checks of stat;
        // with 3100 it would come after the third, when the limit has already closed the ad.
        std::string out = runScript("server 127.0.0.1:" + std::to_string(server.port()) +
                                        "\n"
                                        "latency " +
                                        std::to_string(latency) +
                                        "\n"
                                        "start\n"
                                        "frames 10\n"
                                        "print main ad_zengamen.adZengamen.StartFlg\n"
                                        "frames 69\n"  // 2875 ms after the request
                                        "print main ad_zengamen.stat\n"
                                        "frames 1\n"  // 2916 ms
                                        "print main ad_zengamen.stat\n"
                                        "frames 3\n"  // 3041 ms
                                        "print main ad_zengamen.stat\n"
                                        "print main ad_zengamen.timerFlg\n"
                                        "print visible ad_zengamen/ad_waku\n"
                                        "print main ad_zengamen.adZengamen.StartFlg\n"
                                        "print main ad_appJisha.adZengamen.ngFlg\n"
                                        "print main ad_nothing.stat\n",
                                    status);
        ASSERT_EQ(status, 0) << out;
        const bool shown = latency < 3000;
        // The answers are sought as one run of text, so their order counts too. stat turns to 2
        // when the page shows and stays 0 when the limit ends the ad; timerFlg is 0 either way. A
        // closed ad has no ad_waku to print, and its StartFlg has gone from 1 back to 0.
        EXPECT_NE(out.find("main ad_zengamen.adZengamen.StartFlg = 1\n"
                           "main ad_zengamen.stat = 0\n"
                           "main ad_zengamen.stat = " +
                           std::string(shown ? "2" : "0") +
                           "\n"
                           "main ad_zengamen.stat = " +
                           std::string(shown ? "2" : "0") +
                           "\n"
                           "main ad_zengamen.timerFlg = 0\n"
                           "visible ad_zengamen/ad_waku = " +
                           std::string(shown ? "true\nmain ad_zengamen.adZengamen.StartFlg = 1\n"
                                             : "<missing>\nmain ad_zengamen.adZengamen.StartFlg = 0\n") +
                           "main ad_appJisha.adZengamen.ngFlg = 99\n"
                           "main ad_nothing.stat = <missing>\n"),
                  std::string::npos)
            << out;
    }
}

TEST(ScriptRunner, LatencyTakesMillisecondsBeforeStart) {
    int status = 0;
    std::string out = runScript("latency fast\n", status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("line 1: 'fast' is not a number of milliseconds"), std::string::npos) << out;
    out = runScript("start\nlatency 10\n", status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("line 2: 'latency' must come before start"), std::string::npos) << out;
}

}  // namespace
}  // namespace pelmo
