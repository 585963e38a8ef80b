/*
 * Blocks on an SDL error box until dismissed.
 */
#include "platform/sdl/PlayerMessage.h"

#include <SDL.h>

namespace pelmo {

bool showPlayerMessage(const std::string& title, const std::string& text) {
    // Null parent: needs no window; SDL's 0 means shown.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace pelmo
