#pragma once

#include <string>

namespace pelmo {

// A short message box for a player who started the game from the desktop and never sees its
// standard error, shown before anything else of SDL is set up. Where there is no display to show it
// on (a script, a test with no X server), it answers false at once instead of waiting for a click
// that cannot come.
bool showPlayerMessage(const std::string& title, const std::string& text);

}  // namespace pelmo
