#pragma once

#include <string>

namespace pelmo {

// The folder of the save record: $XDG_DATA_HOME/pelmo when that is an absolute path, else
// $HOME/.local/share/pelmo (the home folder from the user database when HOME is unusable).
std::string defaultSaveDir();

}  // namespace pelmo
