// Main's share and review operations.
#include "app/Main.h"

#include "common/MyUtil.h"
#include "platform/Platform.h"
#include "platform/library/Library.h"

namespace pelmo {

namespace {

constexpr const char* TWEET_PAGE = "https://twitter.com/intent/tweet?text=";
constexpr const char* SHARE_PICTURE = "SNSBIT";

}  // namespace

std::string Main::shareText(std::string_view msg) const {
    std::string body = MyUtil::trim(msg);
    std::string text = appFullName;
    if (!body.empty()) {
        text += '\n';
        text += body;
    }
    text += "\n\nGooglePlay→http://";
    text += domain;
    text += "/kx-";
    text += appName;
    return text;
}

void Main::_tw(const std::string& msg) {
    const std::string text = shareText(msg);
    if (osHas("Windows")) {
        MyUtil::webOpen(platform.browser(), TWEET_PAGE + MyUtil::percentEncode(text));
        return;
    }
    // The answer (the native text or why it failed) changes nothing for the player.
    Library& lib = platform.library();
    const auto picture = lib.hasPicture(SHARE_PICTURE) ? lib.picture(SHARE_PICTURE) : nullptr;
    (void)tweetANE.tweet_img(text, picture.get());
}

void Main::_line(const std::string&) {
    MyUtil::webOpen(platform.browser(), "http://" + domain + "/kakao/?app_id=" + std::to_string(appID));
}

void Main::_fb(const std::string& msg) {
    sounds.clickSound.play(0, 0, &levels.clickSoundTransform);
    MyUtil::webOpen(platform.browser(), "http://" + domain + "/api_v1//fb.php?app_id=" + std::to_string(appID) +
                                            "&fb_ins=" + std::to_string(fb_ins) + "&in_msg=" + MyUtil::percentEncode(msg));
}

// The note is written whether the page opened or not: the player asked to go there.
void Main::_review() {
    sounds.clickSound.play(0, 0, &levels.clickSoundTransform);
    MyUtil::webOpen(platform.browser(), "http://" + domain + "/api_v1/review.php?app_id=" + std::to_string(appID));
    write(save::Key::reviewFlg, 1);
    flushRecord();
}

// Ending at once would lose the income since the last periodic save (up to 25 frames) and leave
// the journal unfolded: the pieces are saved and the app ends as the exiting event ends it.
void Main::_tweetStatusHandler() {
    if (platform.lifecycle().exitCode()) return;
    if (gameStartFlg == 1) saveData();
    _exitHandler();
}

}  // namespace pelmo
