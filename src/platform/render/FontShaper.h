#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;
typedef struct hb_buffer_t hb_buffer_t;

namespace pelmo {

// Where SDL2_ttf places each character of a line: the same HarfBuzz shaping on the same font
// file at the same pixel size, so that a line can be put together from glyphs drawn once instead
// of being drawn whole again whenever one character changes. Only lines whose characters map one
// to one onto glyphs are placed; the others say so and are drawn whole.
class FontShaper {
public:
    struct Placed {
        std::uint32_t codepoint;
        int x;  // pen position, 26.6 fixed point pixels
    };

    // Null when FreeType or the font file does not open: every line is then drawn whole.
    static std::unique_ptr<FontShaper> open(const std::string& regularPath, const std::string& boldPath);
    ~FontShaper();
    FontShaper(const FontShaper&) = delete;
    FontShaper& operator=(const FontShaper&) = delete;

    // The line's characters and their pen positions (and where the pen ends), or false when they
    // cannot be placed one by one (a ligature, a size that does not open). Keeps its storage.
    bool place(bool bold, int pixelSize, std::string_view line, std::vector<Placed>& out, int& penEnd);
    // The size is no longer used: its shaping state goes.
    void forget(bool bold, int pixelSize);
    int sizes() const { return static_cast<int>(sizes_.size()); }
    // Unmaps the font files' pages read so far (they stay in the system's page cache): a glyph
    // not placed yet maps what it needs again. Returns the bytes of address space given back.
    std::int64_t releasePages();

private:
    FontShaper() = default;
    // A face of its own for each size: HarfBuzz keeps a size's advances only while its face's
    // size stays put. All of a file's faces read it from one mapping of it.
    struct Size {
        FT_Face face = nullptr;
        hb_font_t* font = nullptr;
    };
    struct File {
        const unsigned char* bytes = nullptr;
        std::size_t size = 0;
    };
    Size* size(bool bold, int pixelSize);

    FT_Library library_ = nullptr;
    File files_[2];  // regular, bold
    std::map<std::pair<bool, int>, Size> sizes_;
    hb_buffer_t* buffer_ = nullptr;
};

}  // namespace pelmo
