#pragma once

#include <string>
#include <vector>

#include "platform/library/ClassRegistry.h"

namespace pelmo {

// The game's code classes that library clips name for their placed children, and the tables of
// library data its model reads.
ClassRegistry gameClasses();

// The native extensions that a phone build of the game carries, by id.
std::vector<std::string> phoneExtensions();

}  // namespace pelmo
