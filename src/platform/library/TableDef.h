#pragma once

#include <nlohmann/json.hpp>

#include "platform/library/SourcePlace.h"

namespace pelmo {

// A table of library data as a file defines it, under "tables": its value, kept as read until
// the shape the code declared for it has been checked, and where it stands.
struct TableDef {
    SourcePlace where;
    nlohmann::json value;
};

}  // namespace pelmo
