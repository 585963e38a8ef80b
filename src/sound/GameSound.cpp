/*
 * Starts library sounds through the SoundSystem and sets the shared levels, whose volume play()
 * reads at each start.
 */
#include "sound/GameSound.h"

#include "platform/sound/SoundSystem.h"

namespace pelmo {

std::shared_ptr<SoundChannel> GameSound::play(double startMs, std::int32_t loops, const SoundTransform* level) const {
    // Without a level the volume is 1, which set() cannot silence.
    return system_.play(name_, startMs, loops, level ? level->volume : 1);
}

void SoundLevels::set(bool sounding) {
    // Muting stores 0 over the level, so unmuting must restate v: soundTransform250 goes 2.5, 0,
    // 2.5.
    auto set = [sounding](SoundTransform& t, double v) { t.volume = sounding ? v : 0; };
    set(soundTransform250, 2.5);
    set(soundTransform200, 2);
    set(soundTransform150, 1.5);
    set(soundTransform100, 1);
    set(soundTransform70, 0.7);
    set(soundTransform50, 0.5);
    set(soundTransform30, 0.3);
    set(soundTransform0, 0);
    set(clickSoundTransform, 1);
    set(mainTransform, MAIN_VOLUME_STD);
}

}  // namespace pelmo
