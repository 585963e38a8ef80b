#pragma once

#include <string>

namespace pelmo {

// Sharing and the pages the player is sent to: the tweet of the share text, the Kakao and
// Facebook pages, the store's review page and the privacy page. Main does it; the data screen and
// the fever's result ask for it.
class Sharing {
public:
    virtual ~Sharing() = default;

    // Each answers whether its share or page could be opened; when not, the player has been told.
    virtual bool _tw(const std::string& msg) = 0;
    virtual bool _line(const std::string& msg) = 0;
    virtual bool _fb(const std::string& msg) = 0;
    virtual bool _review() = 0;
    // The privacy page in the browser; the player is told when it cannot be opened.
    virtual void openPrivacyPage() = 0;
    // The maker's privacy page (a setting).
    virtual const std::string& privacyUrl() const = 0;
};

}  // namespace pelmo
