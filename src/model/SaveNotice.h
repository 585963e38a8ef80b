#pragma once

#include <string_view>

#include "platform/store/KeyValueStore.h"

namespace pelmo {

// What the player is told, once and out of the way of play, when the game's saves stop reaching the
// disk and when they reach it again: the texts for the record's SaveState, which its watcher
// (KeyValueStore::watchSaveState) hands over as it changes.
struct SaveNotice {
    // Short enough for the notice line at its full size.
    static constexpr std::string_view CANNOT_SAVE = "지금은 저장할 수 없어요 · 곧 다시 저장할게요";
    static constexpr std::string_view SAVING_AGAIN = "다시 저장했어요";
    // Long enough to be read once without standing in the way of play.
    static constexpr double SECONDS = 5;

    static constexpr std::string_view textFor(SaveState state) { return state == SaveState::saving ? SAVING_AGAIN : CANNOT_SAVE; }
};

}  // namespace pelmo
