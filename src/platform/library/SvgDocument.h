#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/core/Result.h"

namespace pelmo {

// The little the library needs to know of an SVG file: its {{key}} placeholders filled from a
// palette, that it is well-formed with an <svg> root, and the natural size its root declares.
class SvgDocument {
public:
    struct Size {
        std::optional<double> width, height;  // stage units (CSS pixels)
    };

    // Replaces every {{key}}; fails naming each key the palette lacks.
    static Result<std::string> fillPalette(const std::string& svg, const std::map<std::string, std::string>& palette);
    // The root's width and height (px or absolute units), else the viewBox's; fails on bad XML.
    static Result<Size> naturalSize(const std::string& svg);
    // A length such as "100", "100px" or "10mm" in CSS pixels; nothing for relative units like "%".
    static std::optional<double> parseLength(const std::string& text);
};

}  // namespace pelmo
