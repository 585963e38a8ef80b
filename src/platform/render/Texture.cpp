#include "platform/render/Texture.h"

#include <string>

namespace pelmo {

Result<Texture> Texture::upload(SDL_Renderer* renderer, const RgbaImage& image) {
    using R = Result<Texture>;
    if (image.width <= 0 || image.height <= 0) return R::failure("cannot make a texture of an empty image");
    Texture t(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width, image.height));
    if (!t)
        return R::failure("cannot create a " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                          " texture: " + SDL_GetError());
    if (SDL_UpdateTexture(t.get(), nullptr, image.pixels.data(), image.stride()) != 0)
        return R::failure(std::string("cannot upload a texture: ") + SDL_GetError());
    SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
    return t;
}

}  // namespace pelmo
