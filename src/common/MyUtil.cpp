#include "common/MyUtil.h"

#include <cmath>

#include "platform/core/Random.h"
#include "platform/web/Browser.h"

namespace pelmo {

std::int32_t MyUtil::xGetRandom(Random& random, std::int32_t low, std::int32_t high) {
    if (high < low) return low;
    const double span = static_cast<double>(high) - static_cast<double>(low) + 1;
    const double picked = std::floor(random.next() * span) + static_cast<double>(low);
    // Some generate_canonical versions can answer 1 itself; keep the answer inside the range.
    if (picked > static_cast<double>(high)) return high;
    return static_cast<std::int32_t>(picked);
}

std::string MyUtil::trim(std::string_view text) {
    constexpr std::string_view ends = " \n\r";
    const std::size_t first = text.find_first_not_of(ends);
    if (first == std::string_view::npos) return "";
    const std::size_t last = text.find_last_not_of(ends);
    return std::string(text.substr(first, last - first + 1));
}

void MyUtil::webOpen(Browser& browser, const std::string& address) {
    (void)browser.open(address);
}

}  // namespace pelmo
