// The desktop window as a desktop player expects it: opened where it was left, no smaller than a
// readable stage, full screen on F11 or Alt+Enter, the wheel scrolling what lies under the pointer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/sdl/DesktopPlatform.h"
#include "platform/store/SaveDir.h"

namespace pelmo {

namespace {

constexpr const char* TITLE = "Pelmoria";

std::vector<WindowPlace::Display> displays() {
    std::vector<WindowPlace::Display> out;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect b, u;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
        out.push_back({{double(b.x), double(b.y), double(b.w), double(b.h)}, {double(u.x), double(u.y), double(u.w), double(u.h)}});
    }
    return out;
}

}  // namespace

std::string DesktopPlatform::windowPlaceFile() const {
    return (stateDir_.empty() ? saveDir_ : stateDir_) + "/" + WindowPlace::FILE_NAME;
}

std::optional<WindowPlace> DesktopPlatform::keptWindowPlace() {
    std::string problem;
    keptFrom_ = windowPlaceFile();
    std::optional<WindowPlace> kept = WindowPlace::load(keptFrom_, problem);
    // Before the place was state it was kept beside the save record: read from there once, until the
    // place is written to the state folder.
    const std::string old = saveDir_ + "/" + WindowPlace::FILE_NAME;
    if (!kept && problem.empty() && !stateDir_.empty() && old != windowPlaceFile()) {
        std::error_code ec;
        if (std::filesystem::exists(old, ec) || std::filesystem::is_symlink(old, ec)) {
            oldWindowPlaceFile_ = keptFrom_ = old;
            kept = WindowPlace::load(old, problem);
        }
    }
    if (!problem.empty()) std::fprintf(stderr, "pelmo: %s\n", problem.c_str());
    return kept;
}

Result<bool> DesktopPlatform::openWindow(const DesktopOptions& options) {
    std::optional<WindowPlace> kept = keptWindowPlace();
    auto opened = makeWindow(options, kept);
    if (opened || !kept) return opened;
    // A kept place that cannot be had (a size the window system refuses, or that no renderer
    // takes) must not stop every start: once more at the usual size, and the place written anew.
    std::fprintf(stderr,
                 "pelmo: the window could not be made at the size and place kept in %s (%dx%d at %d, %d): %s; it opens at its "
                 "usual size and place, and the file is written anew\n",
                 keptFrom_.c_str(), kept->width, kept->height, kept->x, kept->y, opened.error().c_str());
    drawing_.reset();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    PELMO_RETURN_IF_FAILED(makeWindow(options, std::nullopt));
    keepWindowPlace();
    return true;
}

Result<bool> DesktopPlatform::makeWindow(const DesktopOptions& options, const std::optional<WindowPlace>& kept) {
    using R = Result<bool>;
    const WindowMinimum least = WindowMinimum::forStage(stage_.stageWidth, stage_.stageHeight);
    const double aspect = double(device_.screenWidth) / device_.screenHeight;

    // By default the window takes the device's aspect, as large as the display comfortably allows.
    // A height asked for on the command line wins over the kept size. A kept place is fitted to the
    // displays there are now: a size or place kept from another screen, or a damaged one, still opens.
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = 0, height = options.windowHeight;
    bool placed = false;
    if (kept) {
        const WindowPlace::Fitted fit = kept->fittedTo(displays(), least);
        if (!fit.changed.empty()) std::fprintf(stderr, "pelmo: %s: %s\n", keptFrom_.c_str(), fit.changed.c_str());
        placed = !fit.centred;
        if (placed) {
            x = fit.x;
            y = fit.y;
        }
        if (height <= 0) {
            width = fit.width;
            height = fit.height;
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
    auto drawing = WindowDrawing::open(window_, options.renderer);
    PELMO_RETURN_IF_FAILED(drawing);
    drawing_ = std::move(drawing.value());
    drawing_->setNotices(notices());
    // A window manager puts a new window's frame where the window was asked to go, so the window
    // itself would open lower by its title bar on every start; once the frame is known it is placed
    // again, and lands where it was left.
    placeOnceFramed_.reset();
    if (placed) placeOnceFramed_ = SDL_Point{x, y};
    noteWindowPlace();
    startFullscreen_ = kept && kept->fullscreen;
    settleWindow();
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
    if (!stateDir_.empty() && !makeUserDir(stateDir_, problem)) {
        std::fprintf(stderr, "pelmo: the window's place is not kept: %s\n", problem.c_str());
        return;
    }
    if (!windowed_.save(windowPlaceFile(), problem)) {
        std::fprintf(stderr, "pelmo: %s\n", problem.c_str());
        return;
    }
    // Kept in its new place, the old one is not read again.
    if (!oldWindowPlaceFile_.empty()) {
        std::error_code ec;
        std::filesystem::remove(oldWindowPlaceFile_, ec);
        oldWindowPlaceFile_.clear();
    }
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
