/*
 * Checks the bridge that opens native extensions by id, using a fake in place of a real one. A
 * factory registered under an id supplies the fake, calls on the opened extension go into a shared
 * NativeCallLog, and status events travel back through onStatus. An id must be registered before
 * it is opened.
 */
#include <gtest/gtest.h>

#include "platform/native/FakeExtension.h"

namespace pelmo {
namespace {

TEST(NativeBridge, NothingRegisteredMeansOpeningFailsWithItsReason) {
    NativeBridge bridge;
    auto ext = bridge.open("ane.torvane.adx.AdXANE");
    ASSERT_FALSE(ext.ok());
    EXPECT_NE(ext.error().find("ane.torvane.adx.AdXANE"), std::string::npos);
    EXPECT_NE(ext.error().find("not available"), std::string::npos);
}

TEST(NativeBridge, FakesRecordEveryCallAnswerFailAndSendStatus) {
    NativeBridge bridge;
    NativeCallLog log;
    FakeExtension* fake = nullptr;
    // The factory gives its unique_ptr away, so fake is only a borrowed pointer. It stays null
    // until the factory has run.
    bridge.registerExtension("ane.torvane.tweet.TweetANE", [&] {
        auto f = std::make_unique<FakeExtension>("ane.torvane.tweet.TweetANE", log);
        f->answer("adid_func", "ok");
        f->fail("tweet", "no share app");
        fake = f.get();
        return f;
    });
    auto ext = bridge.open("ane.torvane.tweet.TweetANE");
    ASSERT_TRUE(ext.ok());
    EXPECT_EQ(ext.value()->call("adid_func", {std::string("adid_init")}).value(), "ok");
    auto failed =
        ext.value()->call("tweet", {std::string("hello world"), Bytes(5, 0), std::int32_t(640), std::int32_t(960), std::string("png")});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "no share app");
    // No answer or failure was prepared for job, so the call succeeds with an empty string.
    EXPECT_EQ(ext.value()->call("job", {std::string("job_set"), 1.5, true}).value(), "");

    // take() hands over the calls and empties the log. The failed tweet call is among the three.
    auto calls = log.take();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].describe(), "ane.torvane.tweet.TweetANE adid_func adid_init");
    // Byte arguments are described by their length, not their contents.
    EXPECT_EQ(calls[1].describe(), "ane.torvane.tweet.TweetANE tweet hello world <5 bytes> 640 960 png");
    EXPECT_EQ(calls[2].describe(), "ane.torvane.tweet.TweetANE job job_set 1.5 true");
    EXPECT_TRUE(log.calls().empty());

    std::string heard;
    ext.value()->onStatus = [&](const std::string& code, const std::string& level) { heard = code + "/" + level; };
    fake->sendStatus("quit", "status");
    EXPECT_EQ(heard, "quit/status");
}

TEST(NativeArg, DescribesNumbersInShortestForm) {
    EXPECT_EQ(describe(NativeArg(0.1)), "0.1");
    EXPECT_EQ(describe(NativeArg(640.0)), "640");
    EXPECT_EQ(describe(NativeArg(std::int32_t(-3))), "-3");
    EXPECT_EQ(describe(NativeArg(false)), "false");
    // Line breaks and backslashes are escaped, so a description stays on one line.
    EXPECT_EQ(describe(NativeArg(std::string("a\nb\r\\c"))), "a\\nb\\r\\\\c");
}

}  // namespace
}  // namespace pelmo
