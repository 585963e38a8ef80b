#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"

namespace pelmo {

// The desktop window's size and place as the player left them, kept beside the save record in
// `window.json`, so the next start opens the window where it was.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool fullscreen = false;

    // The file's name in the save folder.
    static constexpr const char* FILE_NAME = "window.json";

    // The place kept in `path`. A missing file is a first start and answers nothing quietly; a file
    // that cannot be read or holds no sound place answers nothing too, and says why in `problem`.
    static std::optional<WindowPlace> load(const std::string& path, std::string& problem);
    // Writes the place to `path` through a temporary file, so that a crash never leaves half a file;
    // false with the reason in `problem` when it cannot.
    bool save(const std::string& path, std::string& problem) const;

    // Whether enough of the window's top lies on one of the displays (given as their bounds) for the
    // player to take hold of it; a kept place that does not is not used, the window opens centred.
    static bool onSomeDisplay(const Rect& window, const std::vector<Rect>& displays);
};

// The smallest window that keeps the stage readable: the stage at half its size.
struct WindowMinimum {
    int width;
    int height;
    static WindowMinimum forStage(double stageWidth, double stageHeight);
};

// Stage pixels per notch of a mouse wheel; a touchpad's two-finger scroll reports fractions of notches.
constexpr double WHEEL_NOTCH_PIXELS = 64;

// The stage's wheel distance (positive towards a list's end) for a wheel event's vertical notches
// (SDL: positive away from the player), and whether the system reports it flipped.
double wheelStagePixels(double notchesY, bool flipped);

}  // namespace pelmo
