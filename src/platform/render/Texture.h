#pragma once

#include <SDL.h>

#include <utility>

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
