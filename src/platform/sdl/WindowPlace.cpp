/*
 * Reads and writes the desktop window's kept place as a small JSON file, and does the arithmetic
 * for window bounds and wheel movement. At start, openWindow loads the place, tests it against the
 * displays and raises the size to the stage's minimum; when the main loop ends, keepWindowPlace
 * saves it. Failures come back as text in the caller's problem string, never as a reason to stop
 * the program.
 */
#include "platform/sdl/WindowPlace.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace pelmo {

namespace {

// Larger than any display; a bigger number is a damaged file, not a window.
constexpr int MAX_EXTENT = 100000;
// How much of the window must lie on a display: enough of its top to take hold of it.
constexpr double GRAB_WIDTH = 100;
constexpr double GRAB_HEIGHT = 40;

// The value is range-checked as a long long before it is narrowed to int. On failure out is left
// alone and problem names the key; 12.0 is refused too, since JSON parses it as a float.
bool readInt(const nlohmann::json& j, const char* key, int lo, int hi, int& out, std::string& problem) {
    auto it = j.find(key);
    if (it == j.end()) {
        problem = std::string("'") + key + "' is missing";
        return false;
    }
    if (!it->is_number_integer()) {
        problem = std::string("'") + key + "' is not a whole number";
        return false;
    }
    const auto v = it->get<long long>();
    if (v < lo || v > hi) {
        problem = std::string("'") + key + "' is " + std::to_string(v) + ", outside " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

}  // namespace

// An empty result with an empty problem means no file was found, as on a first run; with a problem
// set, the file was refused whole.
std::optional<WindowPlace> WindowPlace::load(const std::string& path, std::string& problem) {
    problem.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    auto fail = [&](const std::string& why) {
        problem = path + ": " + why + "; the window opens at its usual size and place";
        return std::nullopt;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    // The false turns off exceptions, so bad text yields a discarded value.
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded()) return fail("is not JSON");
    if (!j.is_object()) return fail("is not a JSON object");
    WindowPlace p;
    std::string why;
    // Positions may be negative, since a display can lie left of or above the primary one.
    if (!readInt(j, "x", -MAX_EXTENT, MAX_EXTENT, p.x, why) || !readInt(j, "y", -MAX_EXTENT, MAX_EXTENT, p.y, why) ||
        !readInt(j, "width", 1, MAX_EXTENT, p.width, why) || !readInt(j, "height", 1, MAX_EXTENT, p.height, why))
        return fail(why);
    // Optional, unlike the four numbers.
    if (auto f = j.find("fullscreen"); f != j.end()) {
        if (!f->is_boolean()) return fail("'fullscreen' is not true or false");
        p.fullscreen = f->get<bool>();
    }
    return p;
}

// Written beside the target and then renamed over it, so a failed write leaves the earlier file
// whole.
bool WindowPlace::save(const std::string& path, std::string& problem) const {
    nlohmann::json j = {{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"fullscreen", fullscreen}};
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << j.dump(1) << '\n';
        // Flushed before the test, so that errors in buffered output show in the stream's state.
        out.flush();
        if (!out) {
            problem = "the window's place could not be written to " + temp;
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        problem = "the window's place could not be kept as " + path + ": " + ec.message();
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return false;
    }
    return true;
}

// One display alone must hold enough of the strip; shares on two are not added up. With a display
// spanning 0 to 1920, an 800 wide window at x -700 shows 100 and passes, at -720 only 80 and
// fails.
bool WindowPlace::onSomeDisplay(const Rect& window, const std::vector<Rect>& displays) {
    // The window's top strip, where its title bar is: that is what the player drags it by.
    const Rect top{window.x, window.y, window.width, std::min(window.height, GRAB_HEIGHT)};
    const double needW = std::min(window.width, GRAB_WIDTH), needH = top.height;
    return std::any_of(displays.begin(), displays.end(), [&](const Rect& d) {
        const Rect on = top.intersected(d);
        return !on.empty() && on.width >= needW && on.height >= needH;
    });
}

// Half the stage each way, rounded up: 801 gives 401.
WindowMinimum WindowMinimum::forStage(double stageWidth, double stageHeight) {
    return {static_cast<int>(std::ceil(stageWidth / 2)), static_cast<int>(std::ceil(stageHeight / 2))};
}

double wheelStagePixels(double notchesY, bool flipped) {
    // Turned away from the player the wheel goes back towards a list's start.
    const double pixels = -notchesY * WHEEL_NOTCH_PIXELS;
    return flipped ? -pixels : pixels;
}

}  // namespace pelmo
