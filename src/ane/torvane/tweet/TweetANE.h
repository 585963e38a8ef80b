#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/native/NativeBridge.h"

namespace pelmo {

class Platform;
struct Picture;

// The wrapper of the maker's native share extension: the share of a text with a picture, the
// advertising-id and job calls the extension also offers, and its status events, which mean that
// the app must quit. Every operation answers the native text, or the failure's message when the
// call fails (no extension on a desktop, a refused call); nobody acts on either.
class TweetANE {
public:
    static constexpr const char* EXTENSION_ID = "ane.torvane.tweet.TweetANE";

    // Opens the extension and calls "adid_init" once. `quit` runs on any status event.
    TweetANE(Platform& platform, std::function<void()> quit);
    ~TweetANE();
    TweetANE(const TweetANE&) = delete;
    TweetANE& operator=(const TweetANE&) = delete;

    std::string get_api_level();
    std::string get_adid();
    std::string job_set(std::int32_t msec);
    std::string cancel_job();
    std::string tweet_text(const std::string& text);
    // The text with the picture as PNG bytes, its width and its height; a missing picture fails.
    std::string tweet_img(const std::string& text, const Picture* picture);

    // Whether the extension could be opened.
    bool available() const { return extension_ != nullptr; }

private:
    std::string call(const std::string& function, const std::vector<NativeArg>& args);

    Platform& platform_;
    std::shared_ptr<NativeExtension> extension_;
    std::string openError_;  // why the extension is missing, the answer of every call then
};

}  // namespace pelmo
