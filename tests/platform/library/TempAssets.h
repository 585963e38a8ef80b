#pragma once

#include <string>

#include "support/TempDir.h"

namespace pelmo {

// A throwaway asset folder for one test, filled from strings and removed afterwards, so each
// test's library is written next to its expectations.
class TempAssets {
public:
    // Writes `text` to `relPath`, making the folders on the way.
    TempAssets& write(const std::string& relPath, const std::string& text);
    const std::string& dir() const { return dir_.path(); }
    std::string path(const std::string& relPath) const { return dir_.file(relPath); }

    // A plain SVG of the given size filled with one colour.
    static std::string svg(int width, int height, const std::string& fill = "#ff0000");

private:
    test::TempDir dir_;
};

}  // namespace pelmo
