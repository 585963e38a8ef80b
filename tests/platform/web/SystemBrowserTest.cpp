#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/web/RecordingBrowser.h"
#include "platform/web/SystemBrowser.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// A fake xdg-open first on PATH that writes its argument count and each argument on a line of its
// own to a log, then an end mark; nothing of the desktop is launched.
class SystemBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = dir_ / "opened.log";
        std::ofstream script(dir_ / "xdg-open");
        script << "#!/bin/sh\n"
               << "{ echo \"argc $#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo '--end--'; } >> '" << log_.string() << "'\n";
        script.close();
        fs::permissions(dir_ / "xdg-open", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        ::setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", oldPath_.c_str(), 1); }

    // The log once `records` openings have finished writing to it. SDL returns before the opener
    // ran, so this polls, with a bound only to keep a broken test from hanging.
    std::string awaitLog(int records) {
        for (int i = 0; i < 1000; ++i) {
            std::ifstream in(log_);
            std::stringstream text;
            text << in.rdbuf();
            std::string s = text.str();
            int ends = 0;
            for (std::size_t p = s.find("--end--\n"); p != std::string::npos; p = s.find("--end--\n", p + 1)) ++ends;
            if (ends >= records) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the fake opener did not finish " << records << " opening(s)";
        return {};
    }

    test::TempDir temp_;
    const fs::path dir_ = temp_.path();
    fs::path log_;
    std::string oldPath_;
    SystemBrowser browser;
};

TEST_F(SystemBrowserTest, PassesTheAddressAsOneArgumentWithNoShell) {
    std::string marker = (dir_ / "pwned").string();
    std::string url = "http://example.test/a?b=1&c=$(touch " + marker + ");d|e`touch " + marker + "`'q\"&f=>" + marker + " g";
    EXPECT_TRUE(browser.open(url));
    EXPECT_EQ(awaitLog(1), "argc 1\n" + url + "\n--end--\n");
    EXPECT_FALSE(fs::exists(marker)) << "part of the address was run";
}

TEST_F(SystemBrowserTest, RefusesAnythingButHttpAndHttpsBeforeTheOpener) {
    for (const char* url :
         {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,<script>x</script>", "", "about:blank", "-http://example.test",
          "http://example.test/\nfile:///etc/passwd", "http://example.test/\r", "xdg-open", "http:/example.test"}) {
        EXPECT_FALSE(browser.open(url)) << url;
    }
    // The opener's log holds only the one address allowed, opened after all the refused ones.
    EXPECT_TRUE(browser.open("HTTPS://example.test/after"));
    EXPECT_EQ(awaitLog(1), "argc 1\nHTTPS://example.test/after\n--end--\n");
}

TEST(RecordingBrowser, RecordsWhatTheGameAskedForAndAnswersLikeTheSystemBrowser) {
    RecordingBrowser browser;
    EXPECT_TRUE(browser.open("http://example.test/kakao/"));
    EXPECT_FALSE(browser.open("javascript:alert(1)"));
    EXPECT_TRUE(browser.open("https://example.test/intent/tweet?text=%ED%8E%A0"));
    EXPECT_EQ(browser.takeOpened(), (std::vector<std::string>{"http://example.test/kakao/", "javascript:alert(1)",
                                                              "https://example.test/intent/tweet?text=%ED%8E%A0"}));
    EXPECT_TRUE(browser.takeOpened().empty());
}

}  // namespace
}  // namespace pelmo
