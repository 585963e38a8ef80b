#pragma once

#include <string>

namespace pelmo {

// Where a definition or one of its fields came from: the library file, the JSON path inside it,
// and for an item made from a template, which one ("making IMG_Floor3").
struct SourcePlace {
    std::string file;
    std::string path;
    std::string note;

    SourcePlace field(const std::string& key) const { return {file, path.empty() ? key : path + "." + key, note}; }
    SourcePlace index(std::size_t i) const { return {file, path + "[" + std::to_string(i) + "]", note}; }
};

}  // namespace pelmo
