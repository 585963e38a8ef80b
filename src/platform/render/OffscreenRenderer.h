#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace pelmo {

// A hidden window on SDL's offscreen video driver with a renderer, to draw through SDL off screen:
// the GL renderer (Mesa) when it starts, else SDL's software renderer. A Painter on it draws as it
// does on a desktop window's GL renderer; the tests and benchmarks hold the other canvases to it.
// (The headless backend itself composites with pixman and needs no renderer.)
class OffscreenRenderer {
public:
    // Tried in order; SDL_HINT_RENDER_DRIVER (or the SDL_RENDER_DRIVER variable), when set, goes first.
    static std::vector<std::string> defaultDrivers();

    // Fails when the offscreen video driver does not start or none of `drivers` gives a renderer
    // that can draw into textures; the message says which and why. Prints the chosen renderer on
    // stderr once per process.
    static Result<std::unique_ptr<OffscreenRenderer>> open(int width, int height,
                                                           const std::vector<std::string>& drivers = defaultDrivers());
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    // SDL's name of the renderer in use: "opengl", "opengles2" or "software".
    const std::string& driver() const { return driver_; }

private:
    OffscreenRenderer() = default;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::string driver_;
    bool videoStarted_ = false;
};

}  // namespace pelmo
