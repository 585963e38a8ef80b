#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/render/ArgbImage.h"

namespace pelmo {

// What hides what on the target: pure functions of a frame's items, as the painter places them
// in pixels, and a rectangle. A cover is an item drawn at full strength whose pixels inside its
// interior are wholly opaque; nothing drawn before it shows there.
class Occlusion {
public:
    struct Cover {
        std::size_t index;  // in the frame's drawing order
        SDL_Rect interior;  // target pixels
    };
    // A part of a rectangle and the first item that shows in it.
    struct Piece {
        SDL_Rect rect;
        std::size_t first = 0;
        bool covered = false;  // first is a cover over all of rect: nothing of the ground shows
    };
    // Covers whose overlap with a rectangle is smaller than this are not worth a piece of their own.
    static constexpr std::int64_t MIN_PIECE_PIXELS = 32 * 32;
    static constexpr int MAX_PIECES = 12;

    // The first item that shows anywhere in `rect`: the topmost cover over all of it, or the
    // bottom of the list (covered false: the black ground shows through).
    static std::size_t firstShown(std::span<const Cover> covers, const SDL_Rect& rect, bool& covered);
    // `rect` cut into pieces, each drawn from its own first item: where a cover lies over part of
    // it, the part inside is drawn from that cover and the rest around it goes on as up to four
    // rectangles. The pieces do not overlap and together are `rect`.
    static void split(std::span<const Cover> covers, const SDL_Rect& rect, std::vector<Piece>& out);
    // Per item (its rectangle in `dests`, in drawing order), 1 when a cover drawn after it hides
    // all of it.
    static void markHidden(std::span<const SDL_Rect> dests, std::span<const Cover> covers, std::vector<std::uint8_t>& hidden);

    // A rectangle of the image's pixels that are all wholly opaque, grown from the middle as far
    // as it goes (a rounded card gives nearly all of itself, a ring nothing); empty when the
    // middle pixel lets anything through.
    static SDL_Rect opaqueInterior(const ArgbImage& image);
    // Every pixel wholly opaque.
    static bool allOpaque(const ArgbImage& image);
    // The smallest rectangle holding every pixel that is not wholly transparent: all an item
    // drawn with it changes. Empty for an image that shows nothing.
    static SDL_Rect visibleBounds(const ArgbImage& image);
    // The same for alpha bytes `step` apart in rows `stride` bytes apart.
    static SDL_Rect visibleBounds(const std::uint8_t* alpha, int width, int height, std::size_t step, std::size_t stride);

    static bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
    }
    static SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b);

private:
    static void splitInto(std::span<const Cover> covers, const SDL_Rect& rect, std::vector<Piece>& out, int& budget);
};

}  // namespace pelmo
