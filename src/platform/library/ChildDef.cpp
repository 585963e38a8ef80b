/*
 * Maps child kinds to the words that name them and back, scanning one small table both ways, so
 * the two directions always agree.
 */
#include "platform/library/ChildDef.h"

namespace pelmo {

static constexpr std::pair<const char*, ChildKind> KINDS[] = {
    {"picture", ChildKind::Picture}, {"clip", ChildKind::Clip},   {"text", ChildKind::Text},
    {"shape", ChildKind::Shape},     {"class", ChildKind::Class},
};

const char* ChildDef::kindName(ChildKind kind) {
    for (const auto& [name, k] : KINDS) {
        if (k == kind) return name;
    }
    // Reached only by a kind that has no row in the table.
    return "?";
}

std::optional<ChildKind> ChildDef::parseKind(const std::string& text) {
    for (const auto& [name, k] : KINDS) {
        if (text == name) return k;
    }
    return std::nullopt;
}

}  // namespace pelmo
