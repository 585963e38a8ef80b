// The desktop window as a desktop player expects it: opened where it was left, no smaller than a
// readable stage, full screen on F11 or Alt+Enter, the wheel scrolling what lies under the pointer.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/sdl/DesktopPlatform.h"

namespace pelmo {

namespace {

constexpr const char* TITLE = "Pelmoria";

std::vector<Rect> displayBounds() {
    std::vector<Rect> out;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0) out.push_back({double(r.x), double(r.y), double(r.w), double(r.h)});
    }
    return out;
}

}  // namespace

std::string DesktopPlatform::windowPlaceFile() const {
    return saveDir_ + "/" + WindowPlace::FILE_NAME;
}

Result<bool> DesktopPlatform::openWindow(const DesktopOptions& options) {
    using R = Result<bool>;
    const WindowMinimum least = WindowMinimum::forStage(stage_.stageWidth, stage_.stageHeight);
    const double aspect = double(device_.screenWidth) / device_.screenHeight;

    std::string problem;
    std::optional<WindowPlace> kept = WindowPlace::load(windowPlaceFile(), problem);
    if (!problem.empty()) std::fprintf(stderr, "pelmo: %s\n", problem.c_str());
    if (kept &&
        !WindowPlace::onSomeDisplay({double(kept->x), double(kept->y), double(kept->width), double(kept->height)}, displayBounds())) {
        std::fprintf(stderr, "pelmo: the window's kept place (%d, %d) lies off every display; it opens centred\n", kept->x, kept->y);
        kept->x = kept->y = SDL_WINDOWPOS_CENTERED;
    }

    // By default the window takes the device's aspect, as large as the display comfortably allows.
    // A height asked for on the command line wins over the kept size.
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = 0, height = options.windowHeight;
    if (kept) {
        x = kept->x;
        y = kept->y;
        if (height <= 0) {
            width = kept->width;
            height = kept->height;
        }
    }
    if (height <= 0) {
        SDL_Rect usable{0, 0, 1280, 1000};
        SDL_GetDisplayUsableBounds(0, &usable);
        height = std::max(least.height, usable.h * 9 / 10);
    }
    if (width <= 0) width = static_cast<int>(std::lround(height * aspect));
    width = std::max(width, least.width);
    height = std::max(height, least.height);

    window_ = SDL_CreateWindow(TITLE, x, y, width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return R::failure(std::string("the window could not be made: ") + SDL_GetError());
    // A window manager puts a new window's frame where the window was asked to go, so the window
    // itself would open lower by its title bar on every start; once the frame is known it is placed
    // again, and lands where it was left.
    if (kept && x != SDL_WINDOWPOS_CENTERED) placeOnceFramed_ = SDL_Point{x, y};
    noteWindowPlace();
    startFullscreen_ = kept && kept->fullscreen;
    return true;
}

void DesktopPlatform::settleWindow() {
    // After the renderer is made: making it may make the window anew, which forgets these.
    const WindowMinimum least = WindowMinimum::forStage(stage_.stageWidth, stage_.stageHeight);
    SDL_SetWindowMinimumSize(window_, least.width, least.height);
    if (startFullscreen_) toggleFullscreen();
}

void DesktopPlatform::toggleFullscreen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        std::fprintf(stderr, "pelmo: full screen could not be %s: %s\n", full ? "left" : "entered", SDL_GetError());
}

void DesktopPlatform::noteWindowPlace() {
    // Full screen and maximised are states of the window, not its size: the size kept is the one it
    // returns to.
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
}

void DesktopPlatform::keepWindowPlace() {
    if (!window_ || windowed_.width <= 0 || windowed_.height <= 0) return;
    windowed_.fullscreen = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    std::string problem;
    if (!windowed_.save(windowPlaceFile(), problem)) std::fprintf(stderr, "pelmo: %s\n", problem.c_str());
}

void DesktopPlatform::placeFramed() {
    // Without a frame within the first seconds there is none to make up for (no window manager,
    // or one that draws none).
    constexpr Uint32 FRAME_WAIT_MS = 5000;
    int top = 0, left = 0, bottom = 0, right = 0;
    const bool framed = SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 && (top > 0 || left > 0);
    if (!framed && SDL_GetTicks() < FRAME_WAIT_MS) return;
    const SDL_Point at = *placeOnceFramed_;
    placeOnceFramed_.reset();
    if (framed) SDL_SetWindowPosition(window_, at.x, at.y);
}

bool DesktopPlatform::handleWindowEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN: {
            const SDL_Keysym& k = e.key.keysym;
            const bool enter = k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER;
            if (e.key.repeat || !(k.sym == SDLK_F11 || (enter && (k.mod & KMOD_ALT)))) return false;
            toggleFullscreen();
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
            const double dy = wheelStagePixels(e.wheel.preciseY, e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED);
            if (dy != 0) stage_.pointerWheel(toStage(e.wheel.mouseX, e.wheel.mouseY), dy);
            return true;
        }
        case SDL_WINDOWEVENT:
            if (placeOnceFramed_) placeFramed();
            if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) noteWindowPlace();
            return false;
        default: return false;
    }
}

}  // namespace pelmo
