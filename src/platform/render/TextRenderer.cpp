#include "platform/render/TextRenderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace pelmo {

namespace {

// Converts a character count into a byte offset by skipping UTF-8 continuation bytes (10xxxxxx).
// `from` must be the start of a character. For a three-byte Hangul syllable followed by 'a', count
// 1 from offset 0 gives 3 and count 2 gives 4. It stops at the end of the string if the count runs
// past it.
std::size_t advanceCodepoints(std::string_view s, std::size_t from, int count) {
    std::size_t i = from;
    while (count > 0 && i < s.size()) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --count;
    }
    return i;
}

std::size_t trimEnd(std::string_view s, std::size_t begin, std::size_t end) {
    while (end > begin && s[end - 1] == ' ') --end;
    return end;
}

#define FT_FLOOR(X) (((X) & -64) / 64)

// Calls `lay(pixel, coverage)` for each pixel of the image that the line covers, clipped to it.
template <typename Lay>
void forEachCovered(const std::uint8_t* line, int lineWidth, int lineHeight, RgbaImage& out, int left, int top, Lay lay) {
    for (int y = 0; y < lineHeight; ++y) {
        const int oy = top + y;
        if (oy < 0 || oy >= out.height) continue;
        const std::uint8_t* row = line + static_cast<std::size_t>(y) * lineWidth;
        for (int x = 0; x < lineWidth; ++x) {
            const int ox = left + x;
            if (ox < 0 || ox >= out.width) continue;
            if (const unsigned a = row[x]) lay(out.at(ox, oy), a);
        }
    }
}

// Lays the line's coverage over the image: colour everywhere is the text's, only alpha accumulates.
void composite(const std::uint8_t* line, int lineWidth, int lineHeight, RgbaImage& out, int left, int top) {
    forEachCovered(line, lineWidth, lineHeight, out, left, top,
                   [](std::uint8_t* d, unsigned a) { d[3] = static_cast<std::uint8_t>(a + (d[3] * (255 - a) + 127) / 255); });
}

// The same into a coverage of one byte a pixel. Rows from `blank` down hold nothing yet: there the
// line's coverage is copied, which is what laying it over nothing gives.
void composite(const std::uint8_t* line, int lineWidth, int lineHeight, std::vector<std::uint8_t>& out, int outWidth, int outHeight,
               int left, int top, int blank) {
    const int x0 = std::max(0, left), x1 = std::min(outWidth, left + lineWidth);
    for (int y = 0; y < lineHeight; ++y) {
        const int oy = top + y;
        if (oy < 0 || oy >= outHeight || x1 <= x0) continue;
        const std::uint8_t* row = line + static_cast<std::size_t>(y) * lineWidth - left;
        std::uint8_t* d = out.data() + static_cast<std::size_t>(oy) * outWidth;
        if (oy >= blank) {
            std::memcpy(d + x0, row + x0, static_cast<std::size_t>(x1 - x0));
            continue;
        }
        for (int x = x0; x < x1; ++x)
            if (const unsigned a = row[x]) d[x] = static_cast<std::uint8_t>(a + (d[x] * (255 - a) + 127) / 255);
    }
}

// Lays the line's coverage in colour (r, g, b) over what the image holds already: the outline ring
// first, then the glyphs in the text's colour.
void compositeOver(const std::uint8_t* line, int lineWidth, int lineHeight, RgbaImage& out, int left, int top, std::uint8_t r,
                   std::uint8_t g, std::uint8_t b) {
    forEachCovered(line, lineWidth, lineHeight, out, left, top, [r, g, b](std::uint8_t* d, unsigned a) {
        const unsigned below = d[3] * (255 - a) / 255;
        const unsigned total = a + below;
        d[0] = static_cast<std::uint8_t>((r * a + d[0] * below + total / 2) / total);
        d[1] = static_cast<std::uint8_t>((g * a + d[1] * below + total / 2) / total);
        d[2] = static_cast<std::uint8_t>((b * a + d[2] * below + total / 2) / total);
        d[3] = static_cast<std::uint8_t>(std::min(255u, total));
    });
}

// A blended surface's alpha, one byte a pixel.
void coverageOf(SDL_Surface* s, std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(s->w) * s->h);
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    const SDL_PixelFormat* f = s->format;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
        std::uint8_t* d = out.data() + static_cast<std::size_t>(y) * s->w;
        for (int x = 0; x < s->w; ++x) d[x] = static_cast<std::uint8_t>((row[x] & f->Amask) >> f->Ashift);
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

}  // namespace

struct TextRenderer::Layout {
    OpenFont* fill = nullptr;
    OpenFont* ring = nullptr;  // the outline's font, when the style has one
    int ringWidth = 0;         // pixels around every glyph
    int shift = 0;             // down from the box's top: a shrunk text stays on the middle
    int lineStep = 0;
};

TextRenderer::TextRenderer(FontSet fonts, bool fromGlyphs) : faces_(std::move(fonts)), fromGlyphs_(fromGlyphs) {}

FontShaper* TextRenderer::shaper() {
    // Opened with the first line drawn, so a renderer that draws none costs nothing of it. Without
    // its own shaping every line is drawn whole, as SDL2_ttf draws it: slower, the same.
    if (fromGlyphs_ && !shaper_) {
        fromGlyphs_ = false;  // tried once
        shaper_ = FontShaper::open(faces_.regular.path, faces_.bold.realBold ? faces_.bold.path : faces_.regular.path);
    }
    return shaper_.get();
}

Result<std::unique_ptr<TextRenderer>> TextRenderer::create() {
    const auto& fonts = FontLocator::hangul();
    PELMO_RETURN_IF_FAILED(fonts);
    return create(fonts.value());
}

Result<std::unique_ptr<TextRenderer>> TextRenderer::create(const FontSet& fonts, bool fromGlyphs) {
    // SDL2_ttf counts its initialisations, so each renderer can hold one.
    if (TTF_Init() != 0) return Result<std::unique_ptr<TextRenderer>>::failure(std::string("SDL2_ttf does not start: ") + TTF_GetError());
    return std::unique_ptr<TextRenderer>(new TextRenderer(fonts, fromGlyphs));
}

TextRenderer::~TextRenderer() {
    for (auto& [key, f] : fonts_) TTF_CloseFont(f.font);
    shaper_.reset();
    TTF_Quit();
}

int TextRenderer::keptGlyphs() const {
    int n = 0;
    for (const auto& [key, f] : fonts_) n += static_cast<int>(f.glyphs.size());
    return n;
}

Result<TextRenderer::OpenFont*> TextRenderer::font(bool bold, int pixelSize, int outline) {
    auto it = fonts_.find({bold, pixelSize, outline});
    if (it != fonts_.end()) {
        it->second.lastUse = ++uses_;
        return &it->second;
    }
    const FontFace& face = bold ? faces_.bold : faces_.regular;
    // At SDL2_ttf's 72 dpi a point is a pixel.
    TTF_Font* f = TTF_OpenFont(face.path.c_str(), pixelSize);
    if (!f) return Result<OpenFont*>::failure("cannot open font " + face.path + ": " + TTF_GetError());
    if (bold && !face.realBold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    if (outline > 0) TTF_SetFontOutline(f, outline);
    if (fonts_.size() >= static_cast<std::size_t>(MAX_OPEN_FONTS)) {
        auto oldest = std::min_element(fonts_.begin(), fonts_.end(),
                                       [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        const bool oldBold = oldest->second.bold;
        const int oldSize = oldest->second.pixelSize;
        if (lastFont_ == &oldest->second) lastFont_ = nullptr;
        TTF_CloseFont(oldest->second.font);
        fonts_.erase(oldest);
        // The shaping of a size goes with the last font of that size.
        const bool still = std::any_of(fonts_.begin(), fonts_.end(),
                                       [&](const auto& kv) { return kv.second.bold == oldBold && kv.second.pixelSize == oldSize; });
        if (!still && shaper_) shaper_->forget(oldBold, oldSize);
    }
    OpenFont& open = fonts_.emplace(std::make_tuple(bold, pixelSize, outline), OpenFont{}).first->second;
    open.font = f;
    open.lastUse = ++uses_;
    open.bold = bold;
    open.pixelSize = pixelSize;
    open.outline = outline;
    return &open;
}

TextRenderer::Glyph* TextRenderer::glyph(OpenFont& font, std::uint32_t codepoint, bool draw) {
    auto [it, added] = font.glyphs.try_emplace(codepoint);
    Glyph& g = it->second;
    if (added) {
        int miny = 0, maxy = 0, advance = 0;
        g.measured = TTF_GlyphMetrics32(font.font, codepoint, &g.minx, &g.maxx, &miny, &maxy, &advance) == 0;
    }
    if (!g.measured) return nullptr;
    if (draw && !g.drawn) {
        SDL_Surface* s = TTF_RenderGlyph32_Blended(font.font, codepoint, SDL_Color{255, 255, 255, 255});
        if (!s) return nullptr;
        coverageOf(s, g.coverage);
        g.width = s->w;
        g.height = s->h;
        g.drawn = true;
        SDL_FreeSurface(s);
        ++glyphsDrawn_;
    }
    return &g;
}

Result<bool> TextRenderer::placeLine(OpenFont& font, std::string_view piece, int& width, int& height) {
    if (wantGlyphs_ && lastFont_ == &font && lastPiece_ == piece) {
        width = lastWidth_;
        height = lastHeight_;
        return lastPlaced_;
    }
    auto placed = shapeLine(font, piece, width, height);
    PELMO_RETURN_IF_FAILED(placed);
    lastFont_ = wantGlyphs_ ? &font : nullptr;
    lastPiece_.assign(piece);
    lastWidth_ = width;
    lastHeight_ = height;
    lastPlaced_ = placed.value();
    return placed;
}

Result<bool> TextRenderer::shapeLine(OpenFont& font, std::string_view piece, int& width, int& height) {
    // Synthetic bold widens SDL2_ttf's advances beyond what shaping gives: such lines are drawn whole.
    int penEnd = 0;
    FontShaper* shaping = wantGlyphs_ ? shaper() : nullptr;
    bool placed = shaping && (!font.bold || faces_.bold.realBold) && shaping->place(font.bold, font.pixelSize, piece, placed_, penEnd);
    // SDL2_ttf starts a line far enough right that no glyph's ink reaches left of it, and puts
    // each glyph at its pen position rounded down; it ends the line where the last ink or the
    // pen does, whichever is further.
    int minX = 0, maxX = FT_FLOOR(penEnd);
    for (std::size_t i = 0; placed && i < placed_.size(); ++i) {
        const Glyph* g = glyph(font, placed_[i].codepoint, false);
        if (!g) {
            placed = false;
            break;
        }
        minX = std::min(minX, FT_FLOOR(placed_[i].x) + g->minx);
        maxX = std::max(maxX, FT_FLOOR(placed_[i].x) + g->maxx);
    }
    placedMinX_ = minX;
    if (placed && font.outline == 0) {
        width = maxX - minX;
        height = TTF_FontHeight(font.font);
        return true;
    }
    // A ring widens a line by more than its glyphs' metrics say: SDL2_ttf measures it.
    scratch_.assign(piece);
    if (TTF_SizeUTF8(font.font, scratch_.c_str(), &width, &height) != 0)
        return Result<bool>::failure("cannot measure text '" + scratch_ + "': " + TTF_GetError());
    return placed;
}

Result<int> TextRenderer::lineWidth(OpenFont& font, std::string_view piece) {
    int w = 0, h = 0;
    PELMO_RETURN_IF_FAILED(placeLine(font, piece, w, h));
    return w;
}

Result<bool> TextRenderer::drawLine(OpenFont& font, std::string_view piece) {
    int w = 0, h = 0;
    auto placed = placeLine(font, piece, w, h);
    PELMO_RETURN_IF_FAILED(placed);
    bool fits = placed.value() && w > 0 && h > 0;
    for (std::size_t i = 0; fits && i < placed_.size(); ++i) {
        // A glyph taller than the line sits differently in it: such lines are drawn whole.
        const Glyph* g = glyph(font, placed_[i].codepoint, true);
        fits = g && g->height == h;
    }
    if (fits) {
        lineWidth_ = w;
        lineHeight_ = h;
        line_.assign(static_cast<std::size_t>(w) * h, 0);
        for (const FontShaper::Placed& p : placed_) {
            const Glyph& g = font.glyphs.find(p.codepoint)->second;
            // A glyph drawn alone sits as far right as its ink reaches left of its pen.
            const int gx = -placedMinX_ + FT_FLOOR(p.x) - (g.minx < 0 ? -g.minx : 0);
            const int x0 = std::max(0, gx), x1 = std::min(w, gx + g.width);
            if (x1 <= x0) continue;
            // Glyphs that overlap are joined as SDL2_ttf joins them, by or-ing their coverage.
            for (int y = 0; y < h; ++y) {
                std::uint8_t* d = line_.data() + static_cast<std::size_t>(y) * w;
                const std::uint8_t* src = g.coverage.data() + static_cast<std::size_t>(y) * g.width - gx;
                for (int x = x0; x < x1; ++x) d[x] |= src[x];
            }
        }
        return true;
    }
    scratch_.assign(piece);
    SDL_Surface* s = TTF_RenderUTF8_Blended(font.font, scratch_.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return Result<bool>::failure("cannot draw text '" + scratch_ + "': " + TTF_GetError());
    coverageOf(s, line_);
    lineWidth_ = s->w;
    lineHeight_ = s->h;
    SDL_FreeSurface(s);
    ++linesDrawnWhole_;
    return true;
}

// Greedy breaking of one paragraph [begin, end) into lines no wider than maxWidth.
Result<bool> TextRenderer::wrapParagraph(TTF_Font* font, std::string_view text, std::size_t begin, std::size_t end, int maxWidth) {
    std::string& rest = scratch_;
    std::vector<Line>& lines = lines_;
    while (begin < end) {
        rest.assign(text.substr(begin, end - begin));
        int extent = 0, count = 0;
        // Measures the whole remainder and reports how many characters fit in maxWidth. It needs a
        // NUL-terminated string, hence the copy in scratch_.
        if (TTF_MeasureUTF8(font, rest.c_str(), maxWidth, &extent, &count) != 0)
            return Result<bool>::failure(std::string("cannot measure text: ") + TTF_GetError());
        std::size_t fit = advanceCodepoints(text, begin, count);
        if (fit >= end) {
            lines.push_back({begin, end});
            break;
        }
        // Break after the last space that fits; with none, between characters (at least one).
        std::size_t cut = fit;
        while (cut > begin && text[cut] != ' ' && text[cut - 1] != ' ') --cut;
        // No space was found, so the word is split where it stops fitting. Taking at least one
        // character keeps the loop moving when even a single glyph is wider than the box.
        if (cut == begin) cut = std::max(fit, advanceCodepoints(text, begin, 1));
        // In "hello world" with 8 characters fitting, cut steps back from 8 to 6, the line is
        // stored as [0, 5) and the next starts at 6. Spaces around the break belong to neither
        // line.
        lines.push_back({begin, trimEnd(text, begin, cut)});
        begin = cut;
        while (begin < end && text[begin] == ' ') ++begin;
    }
    return true;
}

Result<RgbaImage> TextRenderer::render(std::string_view text, const TextStyle& style, double scale, int boxWidth, int boxHeight) {
    RgbaImage out;
    auto drawn = renderInto(out, text, style, scale, boxWidth, boxHeight);
    PELMO_RETURN_IF_FAILED(drawn);
    return out;
}

Result<bool> TextRenderer::layout(Layout& l, std::string_view text, const TextStyle& style, double scale, int boxWidth, int boxHeight) {
    using R = Result<bool>;
    if (boxWidth <= 0 || boxHeight <= 0 || boxWidth > 8192 || boxHeight > 8192)
        return R::failure("text box of " + std::to_string(boxWidth) + "x" + std::to_string(boxHeight) + " pixels is outside 1..8192");
    if (!(scale > 0) || !(style.size > 0)) return R::failure("text size " + std::to_string(style.size * scale) + " px is not positive");
    if (text.find('\0') != std::string_view::npos) return R::failure("text contains a NUL character");
    int px = std::max(1, static_cast<int>(std::lround(style.size * scale)));
    auto fontResult = font(style.bold, px);
    PELMO_RETURN_IF_FAILED(fontResult);
    OpenFont* open = fontResult.value();
    TTF_Font* f = open->font;

    lines_.clear();
    for (std::size_t begin = 0;;) {
        std::size_t nl = text.find('\n', begin);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        if (end > begin && text[end - 1] == '\r') --end;
        if (style.wrap) {
            if (end == begin) lines_.push_back({begin, end});
            auto wrapped = wrapParagraph(f, text, begin, end, boxWidth);
            PELMO_RETURN_IF_FAILED(wrapped);
        } else {
            lines_.push_back({begin, end});
        }
        if (nl == std::string_view::npos) break;
        begin = nl + 1;
    }

    // A text that does not fit is set smaller, first in proportion and then a pixel at a time (the
    // widths of a font do not scale exactly), and kept on the middle of the box's height.
    l.shift = 0;
    if (style.shrink && !style.wrap) {
        const int leadingPx = static_cast<int>(std::lround(style.leading * scale));
        auto fits = [&](OpenFont* font, int& widest) -> Result<bool> {
            widest = 0;
            for (const Line& line : lines_) {
                if (line.end == line.begin) continue;
                auto w = lineWidth(*font, text.substr(line.begin, line.end - line.begin));
                PELMO_RETURN_IF_FAILED(w);
                widest = std::max(widest, w.value());
            }
            const int tall = static_cast<int>(lines_.size()) * (TTF_FontLineSkip(font->font) + leadingPx) - leadingPx;
            // One line is judged by its width only: a box a little lower than the font's line skip still shows it whole.
            return widest <= boxWidth - 2 && (lines_.size() < 2 || tall <= boxHeight);
        };
        int widest = 0;
        auto ok = fits(open, widest);
        PELMO_RETURN_IF_FAILED(ok);
        if (!ok.value()) {
            const int fullSkip = TTF_FontLineSkip(f);
            const int tall = static_cast<int>(lines_.size()) * (fullSkip + leadingPx) - leadingPx;
            const double ratio = std::min(widest > boxWidth - 2 ? double(std::max(1, boxWidth - 2)) / widest : 1.0,
                                          lines_.size() > 1 && tall > boxHeight ? double(boxHeight) / tall : 1.0);
            int smaller = std::clamp(static_cast<int>(px * ratio), 1, px - 1);
            for (;; --smaller) {
                auto next = font(style.bold, smaller);
                PELMO_RETURN_IF_FAILED(next);
                open = next.value();
                f = open->font;
                ok = fits(open, widest);
                PELMO_RETURN_IF_FAILED(ok);
                if (ok.value() || smaller == 1) break;
            }
            px = smaller;
            const int usedTall = static_cast<int>(lines_.size()) * (TTF_FontLineSkip(f) + leadingPx) - leadingPx;
            l.shift = std::max(0, (std::min(tall, boxHeight) - usedTall) / 2);
        }
    }

    // The outline ring: its own font of the same size, drawn first; the glyphs keep their place
    // and the ring reaches `ring` pixels around them (inside the box where the layout leaves room).
    l.ringWidth = style.outline > 0 ? std::max(1, static_cast<int>(std::lround(style.outline * scale))) : 0;
    l.ring = nullptr;
    if (l.ringWidth > 0) {
        auto opened = font(style.bold, px, l.ringWidth);
        PELMO_RETURN_IF_FAILED(opened);
        l.ring = opened.value();
    }
    // Opening the ring's font may have closed the fill's; ask again (kept open now, the last used).
    auto fill = font(style.bold, px);
    PELMO_RETURN_IF_FAILED(fill);
    l.fill = fill.value();
    l.lineStep = TTF_FontLineSkip(l.fill->font) + static_cast<int>(std::lround(style.leading * scale));
    return true;
}

Result<bool> TextRenderer::renderInto(RgbaImage& out, std::string_view text, const TextStyle& style, double scale, int boxWidth,
                                      int boxHeight, bool fromGlyphs) {
    wantGlyphs_ = fromGlyphs;
    Layout l;
    PELMO_RETURN_IF_FAILED(layout(l, text, style, scale, boxWidth, boxHeight));
    out.width = boxWidth;
    out.height = boxHeight;
    out.pixels.resize(static_cast<std::size_t>(boxWidth) * boxHeight * 4);
    const std::uint8_t r = (style.color >> 16) & 0xFF, g = (style.color >> 8) & 0xFF, b = style.color & 0xFF;
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        out.pixels[i] = r;
        out.pixels[i + 1] = g;
        out.pixels[i + 2] = b;
        out.pixels[i + 3] = 0;
    }
    const int ring = l.ringWidth;
    const std::uint8_t or_ = (style.outlineColor >> 16) & 0xFF, og = (style.outlineColor >> 8) & 0xFF, ob = style.outlineColor & 0xFF;
    int top = l.shift + ring;
    for (const Line& line : lines_) {
        if (top >= boxHeight) break;
        if (line.end > line.begin) {
            const std::string_view piece = text.substr(line.begin, line.end - line.begin);
            PELMO_RETURN_IF_FAILED(drawLine(*l.fill, piece));
            int left = ring;
            if (style.align == TextAlign::Center) left = (boxWidth - lineWidth_) / 2;
            if (style.align == TextAlign::Right) left = boxWidth - lineWidth_ - ring;
            if (ring > 0) {
                // The glyphs' coverage waits while the ring's is drawn under it.
                fill_.swap(line_);
                const int fw = lineWidth_, fh = lineHeight_;
                PELMO_RETURN_IF_FAILED(drawLine(*l.ring, piece));
                compositeOver(line_.data(), lineWidth_, lineHeight_, out, left - ring, top - ring, or_, og, ob);
                compositeOver(fill_.data(), fw, fh, out, left, top, r, g, b);
            } else {
                composite(line_.data(), lineWidth_, lineHeight_, out, left, top);
            }
        }
        top += l.lineStep;
    }
    return true;
}

Result<bool> TextRenderer::renderCoverage(std::vector<std::uint8_t>& out, std::string_view text, const TextStyle& style, double scale,
                                          int boxWidth, int boxHeight, bool fromGlyphs) {
    if (style.outline > 0) return Result<bool>::failure("a text with an outline has two colours, not one coverage");
    wantGlyphs_ = fromGlyphs;
    Layout l;
    PELMO_RETURN_IF_FAILED(layout(l, text, style, scale, boxWidth, boxHeight));
    out.assign(static_cast<std::size_t>(boxWidth) * boxHeight, 0);
    int top = l.shift;
    int blank = 0;  // rows from here down hold nothing yet
    for (const Line& line : lines_) {
        if (top >= boxHeight) break;
        if (line.end > line.begin) {
            PELMO_RETURN_IF_FAILED(drawLine(*l.fill, text.substr(line.begin, line.end - line.begin)));
            int left = 0;
            if (style.align == TextAlign::Center) left = (boxWidth - lineWidth_) / 2;
            if (style.align == TextAlign::Right) left = boxWidth - lineWidth_;
            composite(line_.data(), lineWidth_, lineHeight_, out, boxWidth, boxHeight, left, top, blank);
            blank = std::max(blank, top + lineHeight_);
        }
        top += l.lineStep;
    }
    return true;
}

std::int64_t TextRenderer::releaseFontPages() {
    return shaper_ ? shaper_->releasePages() : 0;
}

}  // namespace pelmo
