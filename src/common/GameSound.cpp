/*
 * Starts a library sound by its name, at volume 1 when no level is given.
 */
#include "common/GameSound.h"

#include "platform/sound/SoundSystem.h"

namespace pelmo {

std::shared_ptr<SoundChannel> GameSound::play(double startMs, std::int32_t loops, const SoundTransform* level) const {
    return system_.play(name_, startMs, loops, level ? level->volume : 1);
}

}  // namespace pelmo
