#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/library/SourcePlace.h"

namespace pelmo {

// A checked picture definition: an SVG file in the asset folder, the palette that fills its
// {{key}} placeholders, and sizes given in the data (otherwise read from the SVG).
struct PictureDef {
    std::string name;
    SourcePlace where;
    std::string svgPath;  // relative to the asset folder
    std::map<std::string, std::string> palette;
    std::optional<double> width, height;  // stage units

    // Filled in when the library resolves the picture.
    std::string svg;
    double naturalWidth = 0;
    double naturalHeight = 0;
};

}  // namespace pelmo
