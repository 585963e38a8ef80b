#include "app/NoticeLine.h"

#include <algorithm>
#include <cmath>

#include "platform/display/TextField.h"
#include "platform/library/Library.h"

namespace pelmo {

NoticeLine::NoticeLine(Library& library, double stageWidth, double bottomY) {
    name = "notice_line";
    library.populate(*this, LINKAGE);
    msg_text = &require<TextField>("msg_text");
    // Presses go to whatever lies beneath: a notice never stands in the player's way.
    mouseEnabled = false;
    mouseChildren = false;
    const Rect b = localBounds();
    x = std::round((stageWidth - b.width) / 2);
    y = bottomY - b.height;
    visible = false;
    alpha = 0;
}

void NoticeLine::show(std::string_view text, double seconds) {
    msg_text->setText(text);
    const double frames = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 3600.0) * FRAMES_A_SECOND : 0;
    holdFrames_ = static_cast<std::int32_t>(std::lround(frames));
    // From wherever a notice already up stands, so a replacement does not flicker to nothing first.
    if (stat == Stat::Hidden) alpha = 0;
    stat = Stat::FadingIn;
    frameCnt_ = static_cast<std::int32_t>(std::lround(alpha * FADE_IN_FRAMES));
    visible = true;
    if (Container* owner = parent()) owner->raise(*this);
}

void NoticeLine::hide() {
    stat = Stat::Hidden;
    frameCnt_ = 0;
    visible = false;
    alpha = 0;
}

void NoticeLine::play_loop() {
    if (stat == Stat::Hidden) return;
    // Whatever was put on the display since (a new screen, a full-screen ad) goes under it.
    if (Container* owner = parent(); owner && owner->childAt(owner->numChildren() - 1) != this) owner->raise(*this);
    ++frameCnt_;
    switch (stat) {
        case Stat::FadingIn:
            alpha = std::min(1.0, double(frameCnt_) / FADE_IN_FRAMES);
            if (frameCnt_ >= FADE_IN_FRAMES) {
                stat = Stat::Showing;
                frameCnt_ = 0;
            }
            break;
        case Stat::Showing:
            if (frameCnt_ >= holdFrames_) {
                stat = Stat::FadingOut;
                frameCnt_ = 0;
            }
            break;
        case Stat::FadingOut:
            alpha = std::max(0.0, 1 - double(frameCnt_) / FADE_OUT_FRAMES);
            if (frameCnt_ >= FADE_OUT_FRAMES) hide();
            break;
        case Stat::Hidden: break;
    }
}

void NoticeLine::printableFields(FieldList& fields) const {
    fields.add("stat", stat).add("text", [this] { return msg_text->text(); });
}

}  // namespace pelmo
