/*
 * Checks how a message is trimmed, framed and percent-encoded for sharing, and which way it then
 * leaves the game. The Sharing tests drive Main inside a GameHarness and look at what reached the
 * browser log, the native call log, the sound log or the save file. On the default harness a tweet
 * opens a web page, while with phone() it becomes a call to the native share extension. Reading
 * the sounds or taking a log empties it, so an early read clears what startup left behind. The
 * last tests run TweetANE directly on a headless platform, with and without its extension.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ane/torvane/tweet/TweetANE.h"
#include "app/GameClasses.h"
#include "app/Main.h"
#include "app/ShareText.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/library/Library.h"
#include "platform/render/PngDecoder.h"
#include "platform/sound/RecordingSoundSystem.h"
#include "platform/store/SqliteStore.h"
#include "platform/web/RecordingBrowser.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::GameHarness;
using test::Progress;

// The expected tail of a shared text. Its host and port are only a placeholder that the test below
// swaps for the harness's own domain.
const std::string LINK = "\n\nGooglePlay→http://127.0.0.1:8787/kx-pelmo";

// An Android device is what makes Main use the share extension; the tests that keep the default
// options see the browser instead.
GameHarness::Options phone() {
    Progress p;
    p.money = 500;
    GameHarness::Options o = p.options();
    o.device = "android";
    o.width = 1080;
    o.height = 1920;
    return o;
}

TEST(ShareText, TrimRemovesSpacesAndLineBreaksOnlyAtTheEnds) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""}, {" \r\n ", ""}, {"  초코 \r\n", "초코"}, {"\n첫 줄\n둘째 줄\n", "첫 줄\n둘째 줄"}, {"\tx\t", "\tx\t"}, {" \tx ", "\tx"},
    };
    // Only spaces, line feeds and returns are cut, and cutting stops at the first other character.
    // So " \tx " keeps its tab and becomes "\tx", and inner line breaks stay.
    for (const Case& c : cases) EXPECT_EQ(ShareText::trim(c.in), c.out) << c.in;
}

TEST(ShareText, TrimsOnlySpacesLineFeedsAndReturnsAtTheEnds) {
    GameHarness h;
    struct Case {
        const char* msg;
        std::string text;
    } cases[] = {
        {"", "Pelmoria" + LINK},
        {"  \n \r ", "Pelmoria" + LINK},
        {" \n피버타임!\n1,234조각 \r\n", "Pelmoria\n피버타임!\n1,234조각" + LINK},
        {"\t탭\t", "Pelmoria\n\t탭\t" + LINK},
    };
    // A message that trims to nothing adds no line of its own, so the title is followed directly
    // by the link. Otherwise the trimmed message follows the title after one line break.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        std::string want = c.text;
        // The link names the configured content server.
        want.replace(want.find("127.0.0.1:8787"), 14, h.main().domain);
        // The 14 characters replaced above are exactly the placeholder's host and port; a change
        // to LINK's host must change that count too.
        EXPECT_EQ(h.main().shareText(c.msg), want);
    }
}

TEST(ShareText, PercentEncodingWorksOnTheUtf8Bytes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Pelmoria09", "Pelmoria09"},
        {"a\nb c", "a%0Ab%20c"},
        {"-._~", "-._~"},
        {"&=?/:#+%", "%26%3D%3F%2F%3A%23%2B%25"},
        {"가", "%EA%B0%80"},
        {"조각→", "%EC%A1%B0%EA%B0%81%E2%86%92"},
        {"", ""},
    };
    // Each byte outside letters, digits and "-._~" becomes a percent sign and two upper-case hex
    // digits. The one Korean syllable is three UTF-8 bytes and so gives three groups, and a space
    // gives %20, not a plus sign.
    for (const Case& c : cases) EXPECT_EQ(ShareText::percentEncode(c.in), c.out) << c.in;
}

TEST(Sharing, OnTheDesktopTheTweetGoesThroughTheBrowserWithoutASound) {
    GameHarness h;
    Main& m = h.main();
    // Drops the sounds logged so far, so the empty result below speaks only of the tweet.
    h.soundNames();
    m._tw(" 안녕\n");
    EXPECT_EQ(h.platform().browserLog().takeOpened(),
              std::vector<std::string>{"https://twitter.com/intent/tweet?text=" + ShareText::percentEncode(m.shareText("안녕"))});
    EXPECT_EQ(h.soundNames(), "");
    EXPECT_TRUE(h.platform().nativeLog().calls().empty());
}

TEST(Sharing, KakaoFacebookAndReviewOpenTheirPagesOfTheContentServer) {
    GameHarness h;
    Main& m = h.main();
    const std::string server = "http://" + m.domain;
    h.soundNames();
    // The argument does not reach the page: both calls must open the same address.
    m._line("whatever");
    m._line("");
    EXPECT_EQ(h.soundNames(), "");
    m._fb("조각 & more");
    EXPECT_EQ(h.soundNames(), "ClickSound@1");
    // Shows the flag is unset beforehand, so the 1 found later was written by _review.
    EXPECT_FALSE(m.state.so.get("reviewFlg").has_value());
    m._review();
    EXPECT_EQ(h.soundNames(), "ClickSound@1");
    EXPECT_EQ(h.platform().browserLog().takeOpened(),
              (std::vector<std::string>{server + "/kakao/?app_id=3", server + "/kakao/?app_id=3",
                                        server + "/api_v1//fb.php?app_id=3&fb_ins=1&in_msg=%EC%A1%B0%EA%B0%81%20%26%20more",
                                        server + "/api_v1/review.php?app_id=3"}));
    EXPECT_EQ(m.state.so.get("reviewFlg"), StoreValue(std::int32_t(1)));
    // Flushed at once.
    EXPECT_EQ(SqliteStore::open(h.saveDir(), "pelmo")->get("reviewFlg"), StoreValue(std::int32_t(1)));
}

TEST(Sharing, OnAPhoneTheTweetCarriesTheSharePictureAsPng) {
    GameHarness h(phone());
    Main& m = h.main();
    // The share extension's calls since the last look (the ad extension's are left out).
    auto shareCalls = [&h] {
        // Taking the log empties it, so each use of this lambda returns only the calls made since
        // the one before.
        std::vector<NativeCall> calls = h.platform().nativeLog().take();
        std::erase_if(calls, [](const NativeCall& c) { return c.extension != TweetANE::EXTENSION_ID; });
        return calls;
    };
    std::vector<NativeCall> calls = shareCalls();
    ASSERT_EQ(calls.size(), 1u);  // once, when Main is created
    EXPECT_EQ(calls[0].describe(), "ane.torvane.tweet.TweetANE adid_func adid_init");

    h.frames(12);
    m._tw("피버!");
    calls = shareCalls();
    ASSERT_EQ(calls.size(), 1u);
    const NativeCall& c = calls[0];
    EXPECT_EQ(c.function, "tweet");
    ASSERT_EQ(c.args.size(), 5u);
    EXPECT_EQ(std::get<std::string>(c.args[0]), m.shareText("피버!"));  // not encoded
    auto picture = h.platform().library().picture("SNSBIT");
    // The PNG is decoded rather than compared byte by byte, so the test does not depend on how it
    // was compressed. Its size must agree with the width and height passed beside it.
    auto decoded = PngDecoder::decode(std::get<Bytes>(c.args[1]));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded.value().width, 1200);
    EXPECT_EQ(decoded.value().height, 630);
    EXPECT_EQ(picture->width, 1200);
    EXPECT_EQ(std::get<std::int32_t>(c.args[2]), 1200);
    EXPECT_EQ(std::get<std::int32_t>(c.args[3]), 630);
    EXPECT_EQ(std::get<std::string>(c.args[4]), "png");
    EXPECT_TRUE(h.platform().browserLog().takeOpened().empty());
}

TEST(Sharing, AStatusEventOfTheShareExtensionEndsTheAppWithItsPiecesSaved) {
    GameHarness h(phone());
    Main& m = h.main();
    h.startedGame();
    h.frames(7);  // between two periodic saves
    FakeExtension* fake = h.platform().fakeExtension(TweetANE::EXTENSION_ID);
    ASSERT_NE(fake, nullptr);
    const double money = m.state.money;
    // The stored money must still be behind the money in memory. Otherwise the record read after
    // the event would prove nothing about a save on exit.
    ASSERT_NE(m.state.so.get("money"), StoreValue(money));
    fake->sendStatus("share_done", "status");
    EXPECT_EQ(h.platform().lifecycle().exitCode(), 0);
    auto record = SqliteStore::open(h.saveDir(), "pelmo");
    EXPECT_EQ(record->get("money"), StoreValue(money));
    EXPECT_EQ(record->get("lastAppData"), StoreValue(MainState::lowSeconds(m.state.nowSeconds())));
}

// --- The wrapper on its own ---------------------------------------------------------------------

struct Wrapped {
    // Builds the wrapper without Main. The lambda keeps a pointer to this object, so a Wrapped
    // must stay where it was built. Members are destroyed in reverse order, so the wrapper goes
    // before the platform it refers to, and the save folder goes last.
    explicit Wrapped(bool withExtension) {
        HeadlessOptions o;
        o.assetDir = PELMO_ASSET_DIR;
        o.saveDir = save.path();
        if (withExtension) o.nativeExtensions = {TweetANE::EXTENSION_ID};
        platform = std::move(HeadlessPlatform::create(o, gameClasses()).value());
        tweet = std::make_unique<TweetANE>(*platform, [this] { ++quits; });
    }
    test::TempFolder save;
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<TweetANE> tweet;
    int quits = 0;
};

TEST(TweetANE, EveryOperationCallsItsNativeFunctionAndAnswersTheNativeText) {
    Wrapped w(true);
    FakeExtension& fake = *w.platform->fakeExtension(TweetANE::EXTENSION_ID);
    fake.answer("adid_func", "A1");
    fake.answer("job", "queued");
    fake.fail("tweet", "no share app installed");
    EXPECT_EQ(w.tweet->get_api_level(), "A1");
    EXPECT_EQ(w.tweet->get_adid(), "A1");
    EXPECT_EQ(w.tweet->job_set(1500), "queued");
    EXPECT_EQ(w.tweet->cancel_job(), "queued");
    EXPECT_EQ(w.tweet->tweet_text("hi"), "no share app installed");
    // Without a picture the answer starts with an 11-character prefix, and find returns that 11.
    // No native call is made, which is why the list below has six entries, the first from the
    // constructor.
    EXPECT_EQ(w.tweet->tweet_img("hi", nullptr).find("no picture"), std::string("tweet_img: ").size());
    std::vector<std::string> described;
    for (const NativeCall& c : w.platform->nativeLog().take()) described.push_back(c.describe());
    const std::string id = TweetANE::EXTENSION_ID;
    EXPECT_EQ(described, (std::vector<std::string>{id + " adid_func adid_init", id + " adid_func api_level", id + " adid_func adid_get",
                                                   id + " job job_set 1500", id + " job job_cancel 0", id + " tweet hi"}));
    fake.sendStatus("any", "error");
    fake.sendStatus("other", "status");
    // Both events quit although their codes and levels differ, so the wrapper does not look at
    // either.
    EXPECT_EQ(w.quits, 2);
}

TEST(TweetANE, WithoutTheExtensionEveryCallAnswersWhyAndNothingBreaks) {
    Wrapped w(false);
    EXPECT_FALSE(w.tweet->available());
    auto picture = w.platform->library().picture("SNSBIT");
    for (const std::string& answer :
         {w.tweet->get_adid(), w.tweet->job_set(10), w.tweet->tweet_text("x"), w.tweet->tweet_img("x", picture.get())})
        EXPECT_NE(answer.find("not available"), std::string::npos) << answer;
    // Without the extension the calls stop in the wrapper and the reason comes back as the answer
    // text.
    EXPECT_TRUE(w.platform->nativeLog().calls().empty());
}

}  // namespace
}  // namespace pelmo
