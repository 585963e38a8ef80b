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

}  // namespace pelmo
