#pragma once

#include <string>

namespace pelmo {

// A throwaway asset folder for one test, filled from strings and removed afterwards, so each
// test's library is written next to its expectations.
class TempAssets {
public:
    TempAssets();
    ~TempAssets();
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    // Writes `text` to `relPath`, making the folders on the way.
    TempAssets& write(const std::string& relPath, const std::string& text);
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& relPath) const { return dir_ + "/" + relPath; }

    // A plain SVG of the given size filled with one colour.
    static std::string svg(int width, int height, const std::string& fill = "#ff0000");

private:
    std::string dir_;
};

}  // namespace pelmo
