#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// The one rule for addresses that leave the game, shared by the HTTP client and the browser:
// an http or https scheme (any letter case) followed by "//" and a host, and no control
// characters. Answers "" when the address passes, else why it does not, quoting the address.
std::string httpAddressProblem(std::string_view url);

// The address made safe for a log line: control characters as \xNN, cut after `limit` bytes.
std::string printableAddress(std::string_view url, std::size_t limit = 200);

}  // namespace pelmo
