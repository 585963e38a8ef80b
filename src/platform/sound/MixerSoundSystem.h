#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sound/SoundRecipe.h"
#include "platform/sound/SoundSystem.h"

struct Mix_Chunk;

namespace pelmo {

// The desktop's sound: SDL2_mixer at 44100 Hz, 16-bit stereo, sounds synthesised from recipes when
// added. Without an audio device it falls back to SDL's dummy driver and plays silently, so the game
// runs the same. Open one at a time: the mixer is a process-wide device. Use from the game thread.
class MixerSoundSystem final : public SoundSystem {
public:
    static constexpr int SAMPLE_RATE = 44100;
    static constexpr int CHANNELS = 32;

    MixerSoundSystem();
    ~MixerSoundSystem() override;
    MixerSoundSystem(const MixerSoundSystem&) = delete;
    MixerSoundSystem& operator=(const MixerSoundSystem&) = delete;

    // Synthesises the recipe now; a name added again replaces its sound (stopping its plays).
    void addSound(const std::string& name, const SoundRecipe& recipe);
    // Every recipe, synthesised side by side on the machine's cores (start-up waits for them).
    void addSounds(const std::map<std::string, SoundRecipe>& recipes);
    // Adds ready interleaved stereo samples at sampleRate(); an odd last sample is dropped.
    void addSamples(const std::string& name, std::vector<std::int16_t> stereo);

    std::shared_ptr<SoundChannel> play(const std::string& name, double offsetMs, std::int32_t loops, double volume) override;
    bool has(const std::string& name) const override;
    void stopAll() override;

    // True when the mixer runs on the dummy driver (nothing is heard) or could not open at all.
    bool silent() const { return silent_; }
    // False only when even the dummy driver failed; every play then answers null.
    bool opened() const { return opened_; }
    int sampleRate() const { return rate_; }

    struct Channels;  // per-channel state shared with the handles and the audio thread

private:
    struct Sound {
        std::vector<std::int16_t> pcm;
        Mix_Chunk* chunk = nullptr;
        std::map<std::size_t, Mix_Chunk*> views;  // by start frame; kept so a replay allocates nothing
    };
    void release(Sound& sound);
    int freeChannel() const;

    std::shared_ptr<Channels> channels_;
    // The latest handle given out per channel; reused for the next play there once nobody else
    // holds it, so the steady stream of short effects allocates no handle.
    std::array<std::shared_ptr<SoundChannel>, CHANNELS> handles_;
    std::unordered_map<std::string, Sound> sounds_;
    std::set<std::string> reportedUnknown_;
    bool heldAudio_ = false;  // we hold a reference on SDL's audio subsystem
    bool opened_ = false;
    bool silent_ = false;
    int rate_ = SAMPLE_RATE;
};

}  // namespace pelmo
