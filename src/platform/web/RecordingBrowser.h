#pragma once

#include <string>
#include <vector>

#include "platform/web/Browser.h"

namespace pelmo {

// A browser that opens nothing and records every address the game asked it to open, refused ones
// included, since the record is of what the game did. It answers as the system browser would
// about the address (false for anything but http and https) and never fails otherwise.
class RecordingBrowser : public Browser {
public:
    bool open(const std::string& url) override;
    // From now on every opening fails, recorded still, as when no opener can be started; false
    // gives back the answers of the system browser.
    void failOpenings(bool fail) { failing_ = fail; }

    // The addresses asked for since the last call, oldest first; forgets them.
    std::vector<std::string> takeOpened();

private:
    std::vector<std::string> opened_;
    bool failing_ = false;
};

}  // namespace pelmo
