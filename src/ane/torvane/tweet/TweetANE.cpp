/*
 * Passes sharing, advertising-id and job requests to a native extension, where the first argument
 * of "adid_func" and "job" selects the action. The constructor wires status events to the quit
 * callback, the destructor unhooks them, and requests go through call.
 */
#include "ane/torvane/tweet/TweetANE.h"

#include <cmath>
#include <limits>

#include "platform/Platform.h"
#include "platform/display/Bitmap.h"

namespace pelmo {

namespace {

// The negated test also sends NaN to 0, and the upper bound is checked before rounding so the cast
// cannot overflow: 640.5 gives 641, -3 gives 0.
std::int32_t pixels(double size) {
    if (!(size > 0)) return 0;
    if (size >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::lround(size));
}

}  // namespace

TweetANE::TweetANE(Platform& platform, std::function<void()> quit) : platform_(platform) {
    auto opened = platform.native().open(EXTENSION_ID);
    if (opened) {
        extension_ = opened.value();
        // Set before "adid_init" so that a status raised during that call already finds its
        // handler.
        extension_->onStatus = [quit = std::move(quit)](const std::string&, const std::string&) {
            if (quit) quit();
        };
    } else {
        openError_ = opened.error();
    }
    (void)call("adid_func", {std::string("adid_init")});
}

TweetANE::~TweetANE() {
    // The extension is shared and may outlive this object, so the handler must not stay behind.
    if (extension_) extension_->onStatus = nullptr;
}

std::string TweetANE::call(const std::string& function, const std::vector<NativeArg>& args) {
    if (!extension_) return openError_;
    auto answer = extension_->call(function, args);
    return answer ? answer.value() : answer.error();
}

std::string TweetANE::get_api_level() {
    return call("adid_func", {std::string("api_level")});
}

std::string TweetANE::get_adid() {
    return call("adid_func", {std::string("adid_get")});
}

std::string TweetANE::job_set(std::int32_t msec) {
    return call("job", {std::string("job_set"), msec});
}

std::string TweetANE::cancel_job() {
    return call("job", {std::string("job_cancel"), std::int32_t(0)});
}

std::string TweetANE::tweet_text(const std::string& text) {
    return call("tweet", {text});
}

std::string TweetANE::tweet_img(const std::string& text, const Picture* picture) {
    // Checked first, so no picture is encoded when nothing can receive it.
    if (!extension_) return openError_;
    if (!picture) return "tweet_img: no picture to share";
    auto png = platform_.picturePng(*picture);
    if (!png) return "tweet_img: the picture " + picture->name + " cannot be encoded: " + png.error();
    return call("tweet", {text, std::move(png.value()), pixels(picture->width), pixels(picture->height), std::string("png")});
}

}  // namespace pelmo
