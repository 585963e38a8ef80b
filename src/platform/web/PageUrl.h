#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// `href` resolved against `base` with curl's URL API; empty when it cannot be resolved or is not
// http or https (javascript:, mailto:, data: and the like go nowhere in the web view).
std::string resolvePageUrl(const std::string& base, std::string_view href);

}  // namespace pelmo
