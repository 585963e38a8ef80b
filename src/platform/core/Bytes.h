#pragma once

#include <cstdint>
#include <vector>

namespace pelmo {

// Raw bytes: a PNG, an argument of a native call.
using Bytes = std::vector<std::uint8_t>;

}  // namespace pelmo
