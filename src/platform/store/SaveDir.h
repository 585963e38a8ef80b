#pragma once

#include <string>

namespace pelmo {

// The user's folders of the game, by the XDG base directory rules: each is $XDG_..._HOME/pelmo when
// that variable is an absolute path (a relative one is ignored, with a word on stderr), else under
// $HOME (the home folder from the user database when HOME is unusable, a temporary folder when
// there is none).

// The save record's folder (data the player would miss): $XDG_DATA_HOME/pelmo, or ~/.local/share/pelmo.
std::string defaultSaveDir();
// What the game keeps between runs that is not data, such as the window's place: $XDG_STATE_HOME/pelmo,
// or ~/.local/state/pelmo.
std::string defaultStateDir();
// What the game can make again, such as synthesised sounds: $XDG_CACHE_HOME/pelmo, or ~/.cache/pelmo.
std::string defaultCacheDir();

// Makes `dir` and the folders above it that are missing, each private to the user (0700, as the XDG
// rules ask); false with the reason in `problem` when it cannot, or when `dir` is not a folder.
bool makeUserDir(const std::string& dir, std::string& problem);

}  // namespace pelmo
