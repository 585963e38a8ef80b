#pragma once

#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace pelmo {

// One font file as fontconfig found it.
struct FontFace {
    std::string path;
    std::string family;
    // False when the family has no bold face: the renderer then emboldens the regular one.
    bool realBold = false;
};

// The two faces the game's text uses.
struct FontSet {
    FontFace regular;
    FontFace bold;
};

// Finds the game's Hangul font with fontconfig. Fontconfig answers a match for any request, often
// a different family, so every answer is checked against the family that was asked for.
class FontLocator {
public:
    static constexpr const char* MISSING = "no Hangul font found: install the Debian package fonts-nanum";

    // NanumSquareRound, else NanumGothic; looked up once per process.
    static const Result<FontSet>& hangul();

    // The first of `families` that is really installed. Not cached.
    static Result<FontSet> find(const std::vector<std::string>& families);
    // One face of exactly this family; an error names the family fontconfig offered instead.
    static Result<FontFace> findFace(const std::string& family, bool bold);
};

}  // namespace pelmo
