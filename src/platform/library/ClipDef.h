#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/display/Clip.h"
#include "platform/library/ChildDef.h"
#include "platform/library/SourcePlace.h"

namespace pelmo {

// A checked clip definition: its frames, its placed children in drawing order (first at the
// bottom), its frame actions and, when a code class builds it, that class's name.
struct ClipDef {
    std::string name;
    SourcePlace where;
    int frames = 1;
    std::string className;
    std::vector<ChildDef> children;
    std::vector<std::pair<int, FrameAction>> actions;

    // The children's tracks as the clip plays them: made once the definition is checked, with a
    // frame-1 key from the placement where the data starts a track later, so that coming back to
    // frame 1 puts the child back where it was placed.
    std::vector<ChildTrack> tracks;
};

}  // namespace pelmo
