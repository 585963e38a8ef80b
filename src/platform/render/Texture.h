#pragma once

#include <SDL.h>

#include <utility>

#include "platform/core/Result.h"
#include "platform/render/RgbaImage.h"

namespace pelmo {

// An owned SDL texture, destroyed with its owner. Must not outlive the renderer that made it.
class Texture {
public:
    Texture() = default;
    explicit Texture(SDL_Texture* t) : t_(t) {}
    ~Texture() { reset(); }
    Texture(Texture&& o) noexcept : t_(std::exchange(o.t_, nullptr)) {}
    Texture& operator=(Texture&& o) noexcept {
        if (this != &o) {
            reset();
            t_ = std::exchange(o.t_, nullptr);
        }
        return *this;
    }
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // An image whose bytes toBgra() has put in the order B, G, R, A, as a static texture that
    // blends with straight alpha. That is the order of software surfaces and of GL's textures here
    // (SDL's ARGB8888), so drawing it swaps no channels.
    static Result<Texture> uploadBgra(SDL_Renderer* renderer, const RgbaImage& bgra);
    // Swaps R and B of every pixel in place; says whether every pixel is wholly opaque.
    static bool toBgra(RgbaImage& image);
    // A rectangle of the image's pixels that are all wholly opaque, grown from the middle as far
    // as it goes (a rounded card gives nearly all of itself, a ring nothing); empty when the
    // middle pixel lets anything through. Either byte order: only the alpha is read.
    static SDL_Rect opaqueInterior(const RgbaImage& image);

    SDL_Texture* get() const { return t_; }
    explicit operator bool() const { return t_ != nullptr; }
    void reset() {
        if (t_) SDL_DestroyTexture(t_);
        t_ = nullptr;
    }

private:
    SDL_Texture* t_ = nullptr;
};

}  // namespace pelmo
