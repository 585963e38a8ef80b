// Main's share and review operations.
#include "app/Main.h"

#include "app/ShareText.h"
#include "platform/Platform.h"
#include "platform/library/Library.h"
#include "platform/web/Browser.h"

namespace pelmo {

namespace {

constexpr const char* TWEET_PAGE = "https://twitter.com/intent/tweet?text=";
constexpr const char* SHARE_PICTURE = "SNSBIT";

}  // namespace

std::string Main::shareText(std::string_view msg) const {
    std::string body = ShareText::trim(msg);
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

bool Main::openPage(const std::string& address) {
    if (platform.browser().open(address)) return true;
    showNotice(BROWSER_FAILED_NOTICE);
    return false;
}

bool Main::_tw(const std::string& msg) {
    const std::string text = shareText(msg);
    if (osHas("Windows")) return openPage(TWEET_PAGE + ShareText::percentEncode(text));
    // The native answer changes nothing for the player; only a share that could not reach the
    // extension at all (none, or no picture to send) did not open.
    Library& lib = platform.library();
    const auto picture = lib.hasPicture(SHARE_PICTURE) ? lib.picture(SHARE_PICTURE) : nullptr;
    (void)tweetANE.tweet_img(text, picture.get());
    if (tweetANE.available() && picture) return true;
    showNotice(SHARE_FAILED_NOTICE);
    return false;
}

bool Main::_line(const std::string&) {
    return openPage("http://" + domain + "/kakao/?app_id=" + std::to_string(appID));
}

bool Main::_fb(const std::string& msg) {
    sounds.clickSound.play(0, 0, &levels.clickSoundTransform);
    return openPage("http://" + domain + "/api_v1//fb.php?app_id=" + std::to_string(appID) + "&fb_ins=" + (fb_ins ? "1" : "0") +
                    "&in_msg=" + ShareText::percentEncode(msg));
}

// The note is written whether the page opened or not: the player asked to go there.
bool Main::_review() {
    sounds.clickSound.play(0, 0, &levels.clickSoundTransform);
    const bool opened = openPage("http://" + domain + "/api_v1/review.php?app_id=" + std::to_string(appID));
    state.write(save::Key::reviewFlg, 1);
    state.flushRecord();
    return opened;
}

void Main::openPrivacyPage() {
    openPage(settings.privacyUrl);
}

// Ending at once would lose the income since the last periodic save (up to 25 frames) and leave
// the journal unfolded: the pieces are saved and the app ends as the exiting event ends it.
void Main::_tweetStatusHandler() {
    if (platform.lifecycle().exitCode()) return;
    if (state.gameStartFlg) state.saveData();
    _exitHandler();
}

}  // namespace pelmo
