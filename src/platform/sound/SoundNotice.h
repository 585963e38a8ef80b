#pragma once

#include <string_view>

namespace pelmo {

// What the sound system tells, through the notice sink it is handed. None of them stops the game:
// it plays on without the sound, or silently.
enum class SoundNotice {
    mixerMissing,   // SDL_mixer cannot be loaded: sound is off
    silentDevice,   // no audio device: playing silently on the dummy driver
    soundOff,       // no audio device nor dummy driver: sound is off
    unknownSound,   // a play names no sound (told once a name)
    tooLong,        // a sound's samples do not fit in one mixer chunk
    cannotLoad,     // the mixer refused a sound's samples
    cannotStart,    // the mixer refused a play from an offset
    cannotPlay,     // the mixer refused a play
    cannotAmplify,  // a louder-than-full volume could not be applied; the play goes on at full volume
};

constexpr std::string_view noticeArea(SoundNotice) {
    return "sound";
}

}  // namespace pelmo
