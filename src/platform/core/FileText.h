#pragma once

#include <string>

#include "platform/core/Result.h"

namespace pelmo {

// The whole of a file as bytes; the error is the system's reason (strerror), for the caller to place.
Result<std::string> readFile(const std::string& path);

}  // namespace pelmo
