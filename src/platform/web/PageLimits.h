#pragma once

#include <cstddef>

namespace pelmo {

// How much of a page the web view takes on. litehtml builds, styles, lays out and draws a page on
// the game thread, recursively, and gumbo (which parses for it) slows with depth and with
// formatting elements left open. A page past the bounds of the source, its elements, its styling
// or its layout is a load error before either of them has read it; numbers past the bounds of CSS
// are clamped; pictures and linked stylesheets past theirs are left out. The content server's own
// pages are a few KiB, eight levels deep, with some fifty elements and half a dozen pictures. The
// costs quoted are of a Release build on the development machine, and together keep the largest
// page that passes within about half a frame (bench_web).
struct PageLimits {
    // gumbo reads about 5 bytes a microsecond, and the page is read twice (checked, then built); a
    // longer page is cut off as it comes.
    static constexpr std::size_t MAX_SOURCE_BYTES = 64 * 1024;
    // Counted twice: as start tags in the source before gumbo, and in gumbo's tree, where implied
    // and re-opened elements count too. litehtml styles an element in about 22 µs.
    static constexpr int MAX_ELEMENTS = 1024;
    // litehtml recurses once or more a level to build, style, lay out and draw.
    static constexpr int MAX_DEPTH = 256;
    // gumbo checks each attribute of a tag against all the others.
    static constexpr int MAX_ATTRIBUTES = 256;
    // What gumbo may allocate while parsing, in all: pages re-open formatting elements left open
    // once for each of their later paragraphs, which costs memory and time with no tags to count.
    static constexpr std::size_t MAX_PARSE_BYTES = 4 * 1024 * 1024;

    // Styling, in steps of about half a microsecond: an element costs ELEMENT_STEPS and one step for
    // each of its ancestors (whose styles it inherits by walking up to them), and so do the
    // ::before and ::after boxes that selectors give it; a word or a space costs TEXT_STEPS and one
    // step for each TEXT_LEVELS_PER_STEP of its depth.
    static constexpr long MAX_STYLE_STEPS = 60'000;
    static constexpr long ELEMENT_STEPS = 44;
    static constexpr long TEXT_STEPS = 3;
    static constexpr long TEXT_LEVELS_PER_STEP = 6;
    // Selector tries of 20 to 30 ns: litehtml tries each of the page's selectors on every element,
    // and matches `a b c` by trying every ancestor for each part in turn, so that a selector of k
    // descendant steps can cost C(depth, k) tries on one element.
    static constexpr double MAX_SELECTOR_TRIES = 300'000;
    // The page's own CSS (style elements and attributes) and its linked and imported stylesheets
    // together, which litehtml parses on every read of the page; a stylesheet that comes past what
    // is left of this or of the budgets above is not applied.
    static constexpr std::size_t MAX_STYLE_BYTES = 32 * 1024;
    // Stylesheets fetched for a page; each one that comes reads the page again.
    static constexpr int MAX_STYLESHEETS = 8;
    // Cells of a page's table grids (rows by columns, spans included), which litehtml allocates whole.
    static constexpr long MAX_TABLE_CELLS = 4096;
    // Layout, in boxes laid out: litehtml lays a table's content out about three times over to find
    // its columns, so a box counts TABLE_FACTOR to the power of the tables around it.
    static constexpr double MAX_LAYOUT_BOXES = 40'000;
    static constexpr double TABLE_FACTOR = 3;

    // Numbers in CSS and in the length attributes, in any unit: far beyond any view, and small
    // enough that no one length overflows litehtml's integer pixels (percentages of percentages
    // still grow, and are drawn clipped).
    static constexpr double MAX_CSS_NUMBER = 10'000;
    // Font sizes in pixels: cairo leaks a font it fails to make at a huge size, and a glyph's
    // mask grows with the square of the size.
    static constexpr int MAX_FONT_SIZE = 256;

    // Pictures fetched for a page; those named after these are not fetched and not drawn.
    static constexpr int MAX_PICTURES = 64;
    // Decoded pixels of a page's pictures, at four bytes a pixel (a million pixels, four times the
    // full-screen ad's area); a picture that would go past it is refused before it is decoded, and
    // not drawn. Decoding takes about 4 ms a MiB, on the game thread.
    static constexpr std::size_t MAX_PICTURE_BYTES = 4 * 1024 * 1024;
};

}  // namespace pelmo
