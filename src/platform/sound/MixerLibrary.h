#pragma once

#include <string>

#include <SDL_mixer.h>

namespace pelmo {

// The functions of SDL_mixer the sound system calls, found in the library when sound is first
// needed rather than when the program starts. SDL_mixer brings in every decoder it knows (MIDI
// synthesis, trackers, Vorbis, FLAC, MP3, Opus) and their own libraries, none of which the game
// uses: linked into the program they cost the dynamic linker some 10 to 20 ms before the first
// frame, loaded here they cost it once sound starts, off the way to that frame.
struct MixerLibrary {
    decltype(&Mix_OpenAudioDevice) openAudioDevice;
    decltype(&Mix_QuerySpec) querySpec;
    decltype(&Mix_AllocateChannels) allocateChannels;
    decltype(&Mix_Volume) volume;
    decltype(&Mix_HaltChannel) haltChannel;
    decltype(&Mix_CloseAudio) closeAudio;
    decltype(&Mix_QuickLoad_RAW) quickLoadRaw;
    decltype(&Mix_FreeChunk) freeChunk;
    decltype(&Mix_Playing) playing;
    decltype(&Mix_PlayChannel) playChannel;
    decltype(&Mix_RegisterEffect) registerEffect;
    decltype(&Mix_UnregisterAllEffects) unregisterAllEffects;

    // The library, loaded on the first call from whichever thread makes it (later calls wait for
    // it); null when it cannot be loaded, with the reason in `why`.
    static const MixerLibrary* get(std::string* why = nullptr);
};

}  // namespace pelmo
