/*
 * Keeps a window's geometry in a small JSON file and fits it to the displays present when it is
 * used again. Loading checks the file before and during the read, then each value; saving writes a
 * neighbouring file and renames it over the old one. Fitting bounds the loaded size by one display
 * and a minimum, then asks the grab test whether the position can stand. The wheel conversion at
 * the end shares no state with the rest.
 */
#include "platform/sdl/WindowPlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

namespace pelmo {

namespace {

// Larger than any display; a bigger number is a damaged file, not a window.
constexpr int MAX_EXTENT = 100000;
// How much of the window must lie on a display: enough of its top to take hold of it.
constexpr double GRAB_WIDTH = 100;
constexpr double GRAB_HEIGHT = 40;

// Writes `out` only on success; otherwise `problem` names the key and what is wrong with it. A
// number written as 800.0 is a float to the parser and is refused.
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
    // Read wider than int so that 5000000000 fails the range test instead of being cut down to
    // some other number.
    const auto v = it->get<long long>();
    if (v < lo || v > hi) {
        problem = std::string("'") + key + "' is " + std::to_string(v) + ", outside " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

}  // namespace

std::optional<WindowPlace> WindowPlace::load(const std::string& path, std::string& problem) {
    // An empty result with `problem` still empty therefore means that the file does not exist.
    problem.clear();
    auto fail = [&](const std::string& why) {
        problem = path + ": " + why + "; the window opens at its usual size and place";
        return std::nullopt;
    };
    // Opened without waiting (a FIFO's open would wait for a writer) and looked at before it is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        return fail(std::string("cannot be opened (") + std::strerror(errno) + ")");
    }
    std::string text;
    // Failures are collected here instead of returned at once, so that the descriptor is closed on
    // every path.
    std::string why;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
    else if (!S_ISREG(st.st_mode))
        why = "is not a regular file";
    else if (static_cast<unsigned long long>(st.st_size) > MAX_FILE_BYTES)
        why = "is " + std::to_string(st.st_size) + " bytes, more than a window's place takes (" + std::to_string(MAX_FILE_BYTES) + ")";
    else {
        // One byte more than the limit, so that a single read can already show that the file is
        // too large.
        char buf[MAX_FILE_BYTES + 1];
        ssize_t n = 0;
        // Ends at the end of the file or once the text has passed the limit: exactly 4096 bytes
        // are accepted, 4097 are not.
        while (text.size() <= MAX_FILE_BYTES && (n = ::read(fd, buf, sizeof buf)) != 0) {
            if (n < 0) {
                // A signal interrupted the read before it got any data; the loop condition simply
                // reads again.
                if (errno == EINTR) continue;
                why = std::string("cannot be read (") + std::strerror(errno) + ")";
                break;
            }
            text.append(buf, static_cast<std::size_t>(n));
        }
        // The size from fstat was only a snapshot, and another process may have written since.
        if (why.empty() && text.size() > MAX_FILE_BYTES) why = "grew past " + std::to_string(MAX_FILE_BYTES) + " bytes while it was read";
    }
    ::close(fd);
    if (!why.empty()) return fail(why);
    // With exceptions turned off, bad input gives a discarded value. An empty file ends up there
    // too.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return fail("is not JSON");
    if (!j.is_object()) return fail("is not a JSON object");
    WindowPlace p;
    // The chain stops at the first bad field, whose reason is reported. Negative positions are
    // valid, as a display can lie left of or above the first one; a size must be at least 1.
    if (!readInt(j, "x", -MAX_EXTENT, MAX_EXTENT, p.x, why) || !readInt(j, "y", -MAX_EXTENT, MAX_EXTENT, p.y, why) ||
        !readInt(j, "width", 1, MAX_EXTENT, p.width, why) || !readInt(j, "height", 1, MAX_EXTENT, p.height, why))
        return fail(why);
    // Unlike the four numbers this key may be missing, and the window is then not fullscreen.
    if (auto f = j.find("fullscreen"); f != j.end()) {
        if (!f->is_boolean()) return fail("'fullscreen' is not true or false");
        p.fullscreen = f->get<bool>();
    }
    return p;
}

// On success `problem` is left as it was, so the return value is what tells the outcome.
bool WindowPlace::save(const std::string& path, std::string& problem) const {
    nlohmann::json j = {{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"fullscreen", fullscreen}};
    // Beside the target, because a rename replaces a file in one step only within the same
    // filesystem.
    const std::string temp = path + ".tmp";
    {
        // A failed open also shows in the stream's state below. The enclosing block closes the
        // file before it is renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << j.dump(1) << '\n';
        // Pushes buffered data out now, so that a full disk shows in the test that follows.
        out.flush();
        if (!out) {
            problem = "the window's place could not be written to " + temp;
            // A failed clean-up must not replace the reason already given.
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

// A single display must hold enough of the strip; pieces on two neighbours are not added up. On a
// display starting at 0, 0, a window 800 wide passes at x -700 with 100 showing and fails at -750.
// At y -1 only 39 of the 40 rows show, so it fails. An empty list answers false.
bool WindowPlace::onSomeDisplay(const Rect& window, const std::vector<Rect>& displays) {
    // The window's top strip, where its title bar is: that is what the player drags it by.
    const Rect top{window.x, window.y, window.width, std::min(window.height, GRAB_HEIGHT)};
    const double needW = std::min(window.width, GRAB_WIDTH), needH = top.height;
    return std::any_of(displays.begin(), displays.end(), [&](const Rect& d) {
        const Rect on = top.intersected(d);
        return !on.empty() && on.width >= needW && on.height >= needH;
    });
}

WindowPlace::Fitted WindowPlace::fittedTo(const std::vector<Display>& displays, WindowMinimum least) const {
    Fitted f{x, y, std::max(width, least.width), std::max(height, least.height), false, ""};
    if (displays.empty()) return f;
    // The display holding most of the window, else the first (the window opens there, centred).
    const Rect window{double(x), double(y), double(width), double(height)};
    const Display* on = &displays.front();
    double most = 0;
    for (const Display& d : displays) {
        const Rect shared = window.intersected(d.bounds);
        const double area = shared.empty() ? 0 : shared.width * shared.height;
        // Strictly greater, so a tie keeps the earlier display and a window that touches none
        // keeps the first.
        if (area > most) {
            most = area;
            on = &d;
        }
    }
    const Rect& room = on->usable.empty() ? on->bounds : on->usable;
    // The minimum wins over the display: with a least width of 960 and 800 usable, the room counts
    // as 960 and the window may stick out.
    const int roomW = std::max(least.width, static_cast<int>(room.width));
    const int roomH = std::max(least.height, static_cast<int>(room.height));
    if (f.width > roomW || f.height > roomH) {
        f.changed = "the kept size " + std::to_string(width) + "x" + std::to_string(height) + " is larger than the display (" +
                    std::to_string(static_cast<int>(room.width)) + "x" + std::to_string(static_cast<int>(room.height)) + ")";
        f.width = std::min(f.width, roomW);
        f.height = std::min(f.height, roomH);
    }
    std::vector<Rect> bounds;
    for (const Display& d : displays) bounds.push_back(d.bounds);
    // Judged with the size already reduced, and against the whole bounds, so a title bar under a
    // panel still counts as reachable.
    if (!onSomeDisplay({double(f.x), double(f.y), double(f.width), double(f.height)}, bounds)) {
        f.changed += std::string(f.changed.empty() ? "" : ", and ") + "the kept place (" + std::to_string(x) + ", " + std::to_string(y) +
                     ") lies off every display";
        f.centred = true;
        // Centred in the usable part: 800x600 in 1920x1040 at 0, 0 lands at 560, 220.
        f.x = static_cast<int>(room.x + (room.width - f.width) / 2);
        f.y = static_cast<int>(room.y + (room.height - f.height) / 2);
    }
    // A size that was only raised to the minimum leaves this empty, so that change goes
    // unmentioned.
    if (!f.changed.empty())
        f.changed +=
            "; it opens " + std::string(f.centred ? "centred " : "") + "at " + std::to_string(f.width) + "x" + std::to_string(f.height);
    return f;
}

// Rounded up so that an odd stage never falls below half its size: 1281x721 gives 641x361.
WindowMinimum WindowMinimum::forStage(double stageWidth, double stageHeight) {
    return {static_cast<int>(std::ceil(stageWidth / 2)), static_cast<int>(std::ceil(stageHeight / 2))};
}

// One notch away from the player gives -64, or 64 when flipped; a touchpad's 0.25 gives -16.
double wheelStagePixels(double notchesY, bool flipped) {
    // Turned away from the player the wheel goes back towards a list's start.
    const double pixels = -notchesY * WHEEL_NOTCH_PIXELS;
    return flipped ? -pixels : pixels;
}

}  // namespace pelmo
