#include "platform/web/SystemBrowser.h"

#include <SDL.h>

#include <cstdio>

#include "platform/net/HttpAddress.h"

namespace pelmo {

bool SystemBrowser::open(const std::string& url) {
    if (std::string why = httpAddressProblem(url); !why.empty()) {
        std::fprintf(stderr, "pelmo: browser not opened: %s\n", why.c_str());
        return false;
    }
    // On Linux this forks and returns before the opener has finished: success here means the
    // opener was started, not that a page showed.
    if (SDL_OpenURL(url.c_str()) != 0) {
        std::fprintf(stderr, "pelmo: browser not opened for \"%s\": %s\n", printableAddress(url).c_str(), SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace pelmo
