#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/display/Clip.h"
#include "platform/display/TextField.h"
#include "platform/library/SourcePlace.h"

namespace pelmo {

enum class ChildKind { Picture, Clip, Text, Shape, Class };

// A checked placed child of a clip: what it is, where it sits and how its properties change over
// the parent's frames. Optional fields are left as the built object has them when not given.
struct ChildDef {
    SourcePlace where;
    std::string name;
    ChildKind kind = ChildKind::Clip;
    std::string linkage;    // picture or clip definition; for a class instance the clip its class fills (may be empty)
    std::string className;  // class instances only

    double x = 0, y = 0, scaleX = 1, scaleY = 1, alpha = 1;
    std::optional<bool> visible, mouseEnabled, mouseChildren;
    std::optional<unsigned> tint;  // 0xRRGGBB multipliers

    // Clips and class instances: the frame it starts on and whether it plays on from there.
    std::optional<int> frame;
    bool play = true;

    bool smoothing = true;  // pictures

    // Text fields and shapes: the box.
    double width = 100, height = 30;
    std::string text;
    TextStyle style;
    unsigned color = 0;  // shapes
    double opacity = 1;  // shapes

    // The child's keyframes as written, sorted by frame, with their places for later checks.
    std::vector<ChildKey> keys;
    std::vector<SourcePlace> keyPlaces;

    static const char* kindName(ChildKind kind);
    static std::optional<ChildKind> parseKind(const std::string& text);
    bool isClipLike() const { return kind == ChildKind::Clip || kind == ChildKind::Class; }
};

}  // namespace pelmo
