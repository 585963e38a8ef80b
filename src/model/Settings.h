#pragma once

#include <string>

namespace pelmo {

// The build's configuration values of Main. The defaults come from the build (CMake cache
// variables); tests pass their own.
struct Settings {
    std::string domain;            // host[:port] of the content server
    std::string bannerUnitId;      // the footer banner's ad unit
    std::string rectangleUnitId;   // the middle rectangle's ad unit
    std::string privacyUrl;        // the maker's privacy page
    std::string trackingHostPart;  // part of an outside ad network's host that the web views let through

    static Settings defaults();
};

}  // namespace pelmo
