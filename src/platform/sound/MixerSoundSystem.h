#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Notice.h"
#include "platform/sound/SoundBank.h"
#include "platform/sound/SoundCache.h"
#include "platform/sound/SoundRecipe.h"
#include "platform/sound/SoundSystem.h"

struct Mix_Chunk;

namespace pelmo {

struct MixerLibrary;

// The desktop's sound: SDL2_mixer at 44100 Hz, 16-bit mono (SDL makes it the device's format),
// sounds made from their recipes when first needed (SoundBank) and kept in `cache` between runs.
// Nothing of it is on the way to the first frame: SDL_mixer is loaded and the device opened by
// open(), which the first play calls when nothing did before. Without an audio device it falls
// back to SDL's dummy driver and plays silently, so the game runs the same. Open one at a time:
// the mixer is a process-wide device. Use from the game thread.
class MixerSoundSystem final : public SoundSystem {
public:
    static constexpr int SAMPLE_RATE = 44100;
    static constexpr int CHANNELS = 32;
    // Frames of a mixed buffer: 23 ms at 44100 Hz, and 186 ms on the dummy driver, where nothing
    // is heard.
    static constexpr int BUFFER_FRAMES = 1024;
    static constexpr int SILENT_BUFFER_FRAMES = 8192;

    explicit MixerSoundSystem(SoundCache cache = {});
    ~MixerSoundSystem() override;
    MixerSoundSystem(const MixerSoundSystem&) = delete;
    MixerSoundSystem& operator=(const MixerSoundSystem&) = delete;

    // Loads SDL_mixer and opens the device (or the dummy driver), once; whether the mixer is open.
    bool open();

    // A sound made from the recipe when needed; a name added again replaces its sound (stopping
    // its plays).
    void addSound(const std::string& name, SoundRecipe recipe);
    void addSounds(std::map<std::string, SoundRecipe> recipes);
    // Adds ready mono samples at sampleRate().
    void addSamples(const std::string& name, std::vector<std::int16_t> mono);
    // Starts making the sounds on a worker thread, loading SDL_mixer there first: call it once the
    // first frame is up, so that the first play finds everything ready.
    void prepareInBackground();
    void waitUntilPrepared() { bank_.waitUntilPrepared(); }
    bool prepared() const { return bank_.prepared(); }

    std::shared_ptr<SoundChannel> play(const std::string& name, double offsetMs, std::int32_t loops, double volume) override;
    bool has(const std::string& name) const override;
    void stopAll() override;

    // After open(): true when the mixer runs on the dummy driver (nothing is heard) or could not
    // open at all.
    bool silent() const { return silent_; }
    // Where it tells what goes wrong (SoundNotice); standard error until another is set.
    void setNotices(NoticeSink& sink) { notices_ = &sink; }
    // After open(): false only when SDL_mixer or even the dummy driver failed; every play then
    // answers null.
    bool opened() const { return opened_; }
    int sampleRate() const { return rate_; }
    const SoundBank& bank() const { return bank_; }

    struct Channels;  // per-channel state shared with the handles and the audio thread

private:
    struct Sound {
        SoundBank::Id id = 0;
        const std::vector<std::int16_t>* pcm = nullptr;  // the bank's samples, once played
        Mix_Chunk* chunk = nullptr;
        std::map<std::size_t, Mix_Chunk*> views;  // by start frame; kept so a replay allocates nothing
    };
    void release(Sound& sound);
    int freeChannel() const;
    // The chunk of a sound whose samples are in memory, made on its first play; null when it has
    // no samples or the mixer refused it.
    Mix_Chunk* chunkOf(const std::string& name, Sound& sound);

    SoundBank bank_;
    const MixerLibrary* mix_ = nullptr;  // once open() has loaded it
    std::shared_ptr<Channels> channels_;
    // The latest handle given out per channel; reused for the next play there once nobody else
    // holds it, so the steady stream of short effects allocates no handle.
    std::array<std::shared_ptr<SoundChannel>, CHANNELS> handles_;
    std::unordered_map<std::string, Sound> sounds_;
    std::set<std::string> reportedUnknown_;
    bool tried_ = false;      // open() has run
    bool heldAudio_ = false;  // we hold a reference on SDL's audio subsystem
    bool opened_ = false;
    bool silent_ = false;
    NoticeSink* notices_ = &PrintedNotices::standardError();
    int rate_ = SAMPLE_RATE;
};

}  // namespace pelmo
