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
#include "platform/render/RgbaImage.h"

struct _TTF_Font;

namespace pelmo {

// Lays text out in a TextField's style and draws it with SDL2_ttf. Fonts are opened once per
// (bold, pixel size) and kept. Lines break at '\n' and, when the style wraps, at the last space
// that fits the box (a word wider than the box breaks between characters).
class TextRenderer {
public:
    // On the game's Hangul font; fails with FontLocator's message when it is not installed.
    static Result<std::unique_ptr<TextRenderer>> create();
    static Result<std::unique_ptr<TextRenderer>> create(const FontSet& fonts);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // The text in a box of boxWidth × boxHeight pixels, at `scale` pixels per stage unit (font size,
    // leading and the wrap width scale with it). What overflows the box is cut off.
    Result<RgbaImage> render(std::string_view text, const TextStyle& style, double scale, int boxWidth, int boxHeight);
    // The same into `out`, reusing its pixels: a warm renderer allocates nothing of its own for a
    // text of a size drawn before (SDL2_ttf still makes one surface per line).
    Result<bool> renderInto(RgbaImage& out, std::string_view text, const TextStyle& style, double scale, int boxWidth, int boxHeight);

    int openFonts() const { return static_cast<int>(fonts_.size()); }
    // Fonts kept open at once; the one used longest ago is closed to open another. Above what the
    // game's styles need at one window size, so only resizing and scale animations reach it.
    static constexpr int MAX_OPEN_FONTS = 48;

private:
    explicit TextRenderer(FontSet fonts) : faces_(std::move(fonts)) {}
    Result<_TTF_Font*> font(bool bold, int pixelSize, int outline = 0);

    struct Line {
        std::size_t begin = 0;  // byte range in the text
        std::size_t end = 0;
    };
    Result<bool> wrapParagraph(_TTF_Font* font, std::string_view text, std::size_t begin, std::size_t end, int maxWidth);

    FontSet faces_;
    struct OpenFont {
        _TTF_Font* font = nullptr;
        std::uint64_t lastUse = 0;
    };
    std::map<std::tuple<bool, int, int>, OpenFont> fonts_;  // (bold, pixel size, outline)
    std::uint64_t uses_ = 0;
    // Scratch kept between calls so that a warm render reuses their storage.
    std::vector<Line> lines_;
    std::string scratch_;
};

}  // namespace pelmo
