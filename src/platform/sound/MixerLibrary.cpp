#include "platform/sound/MixerLibrary.h"

#include "platform/core/LateLibrary.h"

namespace pelmo {

namespace {

// The soname of SDL2_mixer 2.x: the version the headers come from.
constexpr const char* SONAME = "libSDL2_mixer-2.0.so.0";

using Loaded = LoadedTable<MixerLibrary>;

Loaded load() {
    Loaded l;
    // Never closed: the mixer's audio thread runs its code until the process ends.
    LateLibrary lib(SONAME);
    MixerLibrary& f = l.functions;
    l.ok = lib.find("Mix_OpenAudioDevice", f.openAudioDevice) & lib.find("Mix_QuerySpec", f.querySpec) &
           lib.find("Mix_AllocateChannels", f.allocateChannels) & lib.find("Mix_Volume", f.volume) &
           lib.find("Mix_HaltChannel", f.haltChannel) & lib.find("Mix_CloseAudio", f.closeAudio) &
           lib.find("Mix_QuickLoad_RAW", f.quickLoadRaw) & lib.find("Mix_FreeChunk", f.freeChunk) &
           lib.find("Mix_Playing", f.playing) & lib.find("Mix_PlayChannel", f.playChannel) &
           lib.find("Mix_RegisterEffect", f.registerEffect) & lib.find("Mix_UnregisterAllEffects", f.unregisterAllEffects);
    if (!l.ok) l.why = lib.why();
    return l;
}

}  // namespace

const MixerLibrary* MixerLibrary::get(std::string* why) {
    return loadOnce(&load, why);
}

}  // namespace pelmo
