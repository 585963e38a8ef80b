/*
 * Writes test files below a temporary folder and builds one-rectangle SVG texts to put in them;
 * write() returns the object, so calls can be chained.
 */
#include "TempAssets.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace pelmo {

TempAssets& TempAssets::write(const std::string& relPath, const std::string& text) {
    std::filesystem::path p = std::filesystem::path(dir_.path()) / relPath;
    // An ofstream does not create folders, so they must exist before it opens the file.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + p.string());
    return *this;
}

std::string TempAssets::svg(int width, int height, const std::string& fill) {
    std::string w = std::to_string(width), h = std::to_string(height);
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + w + "' height='" + h + "'><rect width='" + w + "' height='" + h +
           "' fill='" + fill + "'/></svg>";
}

}  // namespace pelmo
