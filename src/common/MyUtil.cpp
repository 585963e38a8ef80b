/*
 * Stateless helpers: random numbers and browser openings go to the service passed in, and trim
 * works on the text alone.
 */
#include "common/MyUtil.h"

#include "platform/core/Random.h"
#include "platform/web/Browser.h"

namespace pelmo {

std::int32_t MyUtil::xGetRandom(Random& random, std::int32_t low, std::int32_t high) {
    return random.between(low, high);
}

std::string MyUtil::trim(std::string_view text) {
    constexpr std::string_view ends = " \n\r";
    const std::size_t first = text.find_first_not_of(ends);
    // Without this exit, all-blank text would reach substr with npos, which throws.
    if (first == std::string_view::npos) return "";
    const std::size_t last = text.find_last_not_of(ends);
    return std::string(text.substr(first, last - first + 1));
}

void MyUtil::webOpen(Browser& browser, const std::string& address) {
    (void)browser.open(address);
}

}  // namespace pelmo
