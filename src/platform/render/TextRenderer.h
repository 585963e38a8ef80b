#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Result.h"
#include "platform/display/TextField.h"
#include "platform/render/FontLocator.h"
#include "platform/render/FontShaper.h"
#include "platform/render/RgbaImage.h"

struct _TTF_Font;

namespace pelmo {

// Lays text out in a TextField's style and draws it with SDL2_ttf. Fonts are opened once per
// (bold, pixel size) and kept. Lines break at '\n' and, when the style wraps, at the last space
// that fits the box (a word wider than the box breaks between characters).
//
// Each character is drawn by SDL2_ttf once per font and kept; a line is put together from those
// glyphs at the places SDL2_ttf's own shaping gives them, so a changed text (a counter going up)
// is set again without drawing any glyph anew, and looks exactly as SDL2_ttf draws the line
// whole. A line whose characters cannot be placed one by one is drawn whole.
class TextRenderer {
public:
    // On the game's Hangul font; fails with FontLocator's message when it is not installed.
    static Result<std::unique_ptr<TextRenderer>> create();
    // `fromGlyphs` false draws every line whole with SDL2_ttf (what the glyphs are checked against).
    static Result<std::unique_ptr<TextRenderer>> create(const FontSet& fonts, bool fromGlyphs = true);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // The text in a box of boxWidth × boxHeight pixels, at `scale` pixels per stage unit (font size,
    // leading and the wrap width scale with it). What overflows the box is cut off.
    Result<RgbaImage> render(std::string_view text, const TextStyle& style, double scale, int boxWidth, int boxHeight);
    // The same into `out`, reusing its pixels: a warm renderer allocates nothing of its own for a
    // text of a size drawn before. `fromGlyphs` false draws the lines whole, as SDL2_ttf draws
    // them, and keeps no glyphs: for a text drawn once (the same pixels, sooner).
    Result<bool> renderInto(RgbaImage& out, std::string_view text, const TextStyle& style, double scale, int boxWidth, int boxHeight,
                            bool fromGlyphs = true);
    // A text without an outline as its coverage alone, one byte a pixel (boxWidth × boxHeight): the
    // same alpha renderInto() gives, all of it in the style's colour.
    Result<bool> renderCoverage(std::vector<std::uint8_t>& out, std::string_view text, const TextStyle& style, double scale, int boxWidth,
                                int boxHeight, bool fromGlyphs = true);

    int openFonts() const { return static_cast<int>(fonts_.size()); }
    // Glyphs drawn so far and kept, over all open fonts.
    int glyphsDrawn() const { return glyphsDrawn_; }
    int keptGlyphs() const;
    // Lines drawn whole by SDL2_ttf, not put together from kept glyphs.
    int linesDrawnWhole() const { return linesDrawnWhole_; }
    // Fonts kept open at once; the one used longest ago is closed to open another. Above what the
    // game's styles need at one window size, so only resizing and scale animations reach it.
    static constexpr int MAX_OPEN_FONTS = 48;
    // Gives back the pages of the font files mapped for shaping: the glyphs drawn are kept, and a
    // new one reads what it needs again from the system's page cache. Returns the bytes unmapped.
    std::int64_t releaseFontPages();

private:
    TextRenderer(FontSet fonts, bool fromGlyphs);

    // A character as SDL2_ttf measures it and, once it is drawn, its coverage when drawn alone
    // (one byte a pixel).
    struct Glyph {
        std::vector<std::uint8_t> coverage;
        int width = 0;
        int height = 0;
        int minx = 0;  // the ink's left and right from the pen
        int maxx = 0;
        bool measured = false;
        bool drawn = false;
    };
    struct OpenFont {
        _TTF_Font* font = nullptr;
        std::uint64_t lastUse = 0;
        bool bold = false;
        int pixelSize = 0;
        int outline = 0;
        std::map<std::uint32_t, Glyph> glyphs;
    };
    struct Line {
        std::size_t begin = 0;  // byte range in the text
        std::size_t end = 0;
    };
    // A line's coverage, lineWidth_ × lineHeight_ in line_.
    struct Layout;

    Result<OpenFont*> font(bool bold, int pixelSize, int outline = 0);
    Result<bool> wrapParagraph(_TTF_Font* font, std::string_view text, std::size_t begin, std::size_t end, int maxWidth);
    // Lines, font and placement of a text in its box; fails with the message renderInto gives.
    Result<bool> layout(Layout& l, std::string_view text, const TextStyle& style, double scale, int boxWidth, int boxHeight);
    // Places a line's glyphs into placed_ and gives the size SDL2_ttf gives the line; false when
    // the line must be drawn whole (its size is then SDL2_ttf's own).
    Result<bool> placeLine(OpenFont& font, std::string_view piece, int& width, int& height);
    Result<bool> shapeLine(OpenFont& font, std::string_view piece, int& width, int& height);
    // One line's coverage in `font` into line_.
    Result<bool> drawLine(OpenFont& font, std::string_view piece);
    // The line's width as SDL2_ttf draws it.
    Result<int> lineWidth(OpenFont& font, std::string_view piece);
    // A glyph's metrics, and its coverage too when `draw`.
    Glyph* glyph(OpenFont& font, std::uint32_t codepoint, bool draw);

    FontShaper* shaper();

    FontSet faces_;
    bool fromGlyphs_;  // glyph placement wanted and not yet tried
    std::unique_ptr<FontShaper> shaper_;
    std::map<std::tuple<bool, int, int>, OpenFont> fonts_;  // (bold, pixel size, outline)
    std::uint64_t uses_ = 0;
    int glyphsDrawn_ = 0;
    int linesDrawnWhole_ = 0;
    // Scratch kept between calls so that a warm render reuses their storage.
    std::vector<Line> lines_;
    std::string scratch_;
    std::vector<FontShaper::Placed> placed_;
    int placedMinX_ = 0;  // where the line's ink starts left of the first pen position
    // The last line placed, which a shrinking text measures and then draws.
    bool wantGlyphs_ = true;
    const OpenFont* lastFont_ = nullptr;
    std::string lastPiece_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    bool lastPlaced_ = false;
    std::vector<std::uint8_t> line_;
    std::vector<std::uint8_t> fill_;  // an outlined line's glyphs while its ring is drawn
    int lineWidth_ = 0;
    int lineHeight_ = 0;
};

}  // namespace pelmo
