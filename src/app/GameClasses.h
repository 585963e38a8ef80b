#pragma once

#include "platform/library/ClassRegistry.h"

namespace pelmo {

// The game's code classes that library clips name for their placed children.
ClassRegistry gameClasses();

}  // namespace pelmo
