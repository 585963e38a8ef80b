#pragma once

#include <string>
#include <string_view>

#include "platform/core/Result.h"

namespace pelmo {

// The values of Main that come from outside the game's code: the content server, the ad units, the
// privacy page and the tracking host. The defaults are the game's own; the desktop program takes the
// server from its command line or its environment, the runner from its script, and tests pass their
// own value.
struct Settings {
    std::string domain;            // host[:port] of the content server
    std::string bannerUnitId;      // the footer banner's ad unit
    std::string rectangleUnitId;   // the middle rectangle's ad unit
    std::string privacyUrl;        // the maker's privacy page; empty: /app_p/privacy.html on the content server
    std::string trackingHostPart;  // part of an outside ad network's host that the web views let through

    static Settings defaults();

    // These settings with the privacy page's address filled in from the server when none was set, so
    // that a server given at run time moves the privacy page with it.
    Settings resolved() const;

    // Why `server` cannot be the content server's host[:port], or "" when it can: a host name (letters,
    // digits and hyphens, in dotted labels), an IPv4 address or an IPv6 address in brackets, then
    // optionally ':' and a port from 1 to 65535. Nothing else may reach the game's addresses, where a
    // '/', '@', '?' or '#' would change what they point at.
    static std::string serverProblem(std::string_view server);

    // These settings with the content server named on the command line (`flag`; empty: not named)
    // or else in the environment (`environment`, PELMO_SERVER; null or empty: not named). The
    // failure says which of the two is wrong and why.
    Result<Settings> withServerFrom(std::string_view flag, const char* environment) const;
};

}  // namespace pelmo
