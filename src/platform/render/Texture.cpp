#include "platform/render/Texture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace pelmo {

Result<Texture> Texture::uploadBgra(SDL_Renderer* renderer, const RgbaImage& image) {
    using R = Result<Texture>;
    if (image.width <= 0 || image.height <= 0) return R::failure("cannot make a texture of an empty image");
    Texture t(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, image.width, image.height));
    if (!t)
        return R::failure("cannot create a " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                          " texture: " + SDL_GetError());
    if (SDL_UpdateTexture(t.get(), nullptr, image.pixels.data(), image.stride()) != 0)
        return R::failure(std::string("cannot upload a texture: ") + SDL_GetError());
    SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
    return t;
}

bool Texture::toBgra(RgbaImage& image) {
    std::uint8_t* p = image.pixels.data();
    const std::size_t n = image.pixels.size() / 4;
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    // Whole pixels at a time, which the compiler does several at once: a text that changes every
    // frame comes through here every frame. Read as a number, R is the lowest byte and A the top.
    std::uint32_t allAlpha = 0xFF000000u;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t v;
        std::memcpy(&v, p + i * 4, 4);
        v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        allAlpha &= v;
        std::memcpy(p + i * 4, &v, 4);
    }
    return (allAlpha & 0xFF000000u) == 0xFF000000u;
#else
    std::uint8_t allAlpha = 0xFF;
    for (std::size_t i = 0; i < n; ++i) {
        std::swap(p[i * 4], p[i * 4 + 2]);
        allAlpha &= p[i * 4 + 3];
    }
    return allAlpha == 0xFF;
#endif
}

SDL_Rect Texture::opaqueInterior(const RgbaImage& image) {
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0) return {0, 0, 0, 0};
    auto solid = [&](int x, int y) { return image.at(x, y)[3] == 0xFF; };
    auto column = [&](int x, int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            if (!solid(x, y)) return false;
        return true;
    };
    auto row = [&](int y, int left, int right) {
        const std::uint8_t* p = image.at(left, y) + 3;
        for (int x = left; x < right; ++x, p += 4)
            if (*p != 0xFF) return false;
        return true;
    };
    int l = w / 2, t = h / 2;
    if (!solid(l, t)) return {0, 0, 0, 0};
    int r = l + 1, b = t + 1;  // exclusive
    // One pixel a side a round, so the rectangle keeps the picture's proportions as it meets
    // rounded corners.
    for (bool grew = true; grew;) {
        grew = false;
        if (l > 0 && column(l - 1, t, b)) --l, grew = true;
        if (r < w && column(r, t, b)) ++r, grew = true;
        if (t > 0 && row(t - 1, l, r)) --t, grew = true;
        if (b < h && row(b, l, r)) ++b, grew = true;
    }
    return {l, t, r - l, b - t};
}

}  // namespace pelmo
