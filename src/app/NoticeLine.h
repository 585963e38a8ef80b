#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/FieldList.h"
#include "platform/display/Clip.h"

namespace pelmo {

class Library;
class TextField;

// A short message over every screen, just above the menu bar: it fades in, stays a few seconds and
// fades out. It takes no pointer and changes nothing of the game; a new message replaces the one
// shown. Main keeps one on its display as `notice_line`, topmost while it shows.
class NoticeLine : public Clip {
public:
    static constexpr const char* LINKAGE = "NoticeLine";
    static constexpr double DEFAULT_SECONDS = 3;
    static constexpr std::int32_t FRAMES_A_SECOND = 24;
    static constexpr std::int32_t FADE_IN_FRAMES = 6;
    static constexpr std::int32_t FADE_OUT_FRAMES = 12;
    // Between its lower edge and the top of the menu bar.
    static constexpr double MENU_BAR_GAP = 16;

    // Built from the library, hidden, centred across the stage; `bottomY` is the stage y its lower
    // edge rests on.
    NoticeLine(Library& library, double stageWidth, double bottomY);

    enum class Stat : std::int32_t { Hidden = 0, FadingIn = 1, Showing = 2, FadingOut = 3 };
    Stat stat = Stat::Hidden;
    TextField* msg_text = nullptr;

    // Shows `text` for `seconds` (its fades not counted), from the start of its fade-in again when
    // one is up already.
    void show(std::string_view text, double seconds = DEFAULT_SECONDS);
    void hide();
    bool shown() const { return stat != Stat::Hidden; }
    // One frame: the fade and the time shown. Nothing at all while hidden.
    void play_loop();

    void printableFields(FieldList& fields) const;

private:
    std::int32_t frameCnt_ = 0;    // frames into the current stat
    std::int32_t holdFrames_ = 0;  // frames the text stays at full strength
};

}  // namespace pelmo
