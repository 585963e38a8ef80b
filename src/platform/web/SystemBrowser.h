#pragma once

#include <string>

#include "platform/web/Browser.h"

namespace pelmo {

// Opens http and https addresses in the desktop's browser through SDL_OpenURL, which runs the
// opener (xdg-open on Linux) with the address as its one argument, never through a shell.
// Anything else is refused with a line on stderr. SDL need not be initialised for this.
class SystemBrowser : public Browser {
public:
    bool open(const std::string& url) override;
};

}  // namespace pelmo
