#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/library/LoadErrors.h"

namespace pelmo {

// Reads one library file as JSON. Syntax errors carry nlohmann's line and column; a key given twice
// in one object (which JSON readers silently collapse, a classic copy-and-paste slip) is an error
// with its path.
class JsonFile {
public:
    // `shownName` is how errors name the file. Nothing when the file cannot be read or parsed.
    static std::optional<nlohmann::json> read(const std::string& path, const std::string& shownName, LoadErrors& errors);
    static std::optional<nlohmann::json> parse(const std::string& text, const std::string& shownName, LoadErrors& errors);
};

}  // namespace pelmo
