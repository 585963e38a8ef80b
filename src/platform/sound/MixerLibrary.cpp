#include "platform/sound/MixerLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace pelmo {

namespace {

// The soname of SDL2_mixer 2.x: the version the headers come from.
constexpr const char* SONAME = "libSDL2_mixer-2.0.so.0";

struct Loaded {
    MixerLibrary functions{};
    bool ok = false;
    std::string why;
};

template <typename F>
bool find(void* lib, const char* name, F& out, std::string& why) {
    out = reinterpret_cast<F>(dlsym(lib, name));
    if (!out && why.empty()) why = std::string(SONAME) + " has no " + name;
    return out != nullptr;
}

Loaded load() {
    Loaded l;
    // Never closed: the mixer's audio thread runs its code until the process ends.
    void* lib = dlopen(SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* e = dlerror();
        l.why = e ? e : SONAME;
        return l;
    }
    MixerLibrary& f = l.functions;
    std::string& why = l.why;
    l.ok = find(lib, "Mix_OpenAudioDevice", f.openAudioDevice, why) & find(lib, "Mix_QuerySpec", f.querySpec, why) &
           find(lib, "Mix_AllocateChannels", f.allocateChannels, why) & find(lib, "Mix_Volume", f.volume, why) &
           find(lib, "Mix_HaltChannel", f.haltChannel, why) & find(lib, "Mix_CloseAudio", f.closeAudio, why) &
           find(lib, "Mix_QuickLoad_RAW", f.quickLoadRaw, why) & find(lib, "Mix_FreeChunk", f.freeChunk, why) &
           find(lib, "Mix_Playing", f.playing, why) & find(lib, "Mix_PlayChannel", f.playChannel, why) &
           find(lib, "Mix_RegisterEffect", f.registerEffect, why) & find(lib, "Mix_UnregisterAllEffects", f.unregisterAllEffects, why);
    return l;
}

}  // namespace

const MixerLibrary* MixerLibrary::get(std::string* why) {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.ok && why) *why = loaded.why;
    return loaded.ok ? &loaded.functions : nullptr;
}

}  // namespace pelmo
