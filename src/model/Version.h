#pragma once

namespace pelmo {

// The game's version, "1.0.0" (the version text the web ads are sent, and what --version prints).
// Its one home is the project's version in the top CMakeLists.txt; the build holds the Debian
// changelog and the AppStream releases to it.
const char* gameVersion();

}  // namespace pelmo
