#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"

namespace pelmo {

// The smallest window that keeps the stage readable: the stage at half its size.
struct WindowMinimum {
    int width;
    int height;
    static WindowMinimum forStage(double stageWidth, double stageHeight);
};

// The desktop window's size and place as the player left them, kept in `window.json` in the game's
// state folder, so the next start opens the window where it was.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool fullscreen = false;

    // The file's name in the state folder (and, before it moved there, beside the save record).
    static constexpr const char* FILE_NAME = "window.json";
    // A place is a few numbers; a bigger file is not one, and is not read.
    static constexpr std::size_t MAX_FILE_BYTES = 4096;

    // The place kept in `path`. A missing file is a first start and answers nothing quietly; a file
    // that is not a regular file of a sane size, cannot be read or holds no sound place answers
    // nothing too, and says why in `problem`, naming the file. It never waits on the file (a FIFO in
    // its place is refused, not opened for reading).
    static std::optional<WindowPlace> load(const std::string& path, std::string& problem);
    // Writes the place to `path` through a temporary file, so that a crash never leaves half a file;
    // false with the reason in `problem` when it cannot.
    bool save(const std::string& path, std::string& problem) const;

    // Whether enough of the window's top lies on one of the displays (given as their bounds) for the
    // player to take hold of it; a kept place that does not is not used, the window opens centred.
    static bool onSomeDisplay(const Rect& window, const std::vector<Rect>& displays);

    // One display: its whole bounds, and the part of them that windows may use (without panels).
    struct Display {
        Rect bounds;
        Rect usable;
    };
    // Where and how large the window opens for a kept place.
    struct Fitted {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool centred = false;  // x and y are not used: the window opens centred
        std::string changed;   // what was changed from the kept place and why, for the player; "" for nothing
    };
    // This place made to fit the displays that exist now: its size no larger than the usable part of
    // the display it is on (the one holding most of it, else the first) and no smaller than `least`,
    // and centred when its top lies on no display within reach. Without displays only the minimum
    // applies.
    Fitted fittedTo(const std::vector<Display>& displays, WindowMinimum least) const;
};

// Stage pixels per notch of a mouse wheel; a touchpad's two-finger scroll reports fractions of notches.
constexpr double WHEEL_NOTCH_PIXELS = 64;

// The stage's wheel distance (positive towards a list's end) for a wheel event's vertical notches
// (SDL: positive away from the player), and whether the system reports it flipped.
double wheelStagePixels(double notchesY, bool flipped);

}  // namespace pelmo
