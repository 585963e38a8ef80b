#include "platform/sound/MixerSoundSystem.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <thread>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/sound/MixerMath.h"
#include "platform/sound/Synthesize.h"

namespace pelmo {

struct MixerSoundSystem::Channels {
    struct Slot {
        std::atomic<float> gain{1.0f};  // read by the gain effect on the audio thread
        std::uint64_t generation = 0;   // counts plays on this channel; a handle remembers its own
        bool gainRegistered = false;
    };
    std::array<Slot, CHANNELS> slots;
};

namespace {

using Slot = MixerSoundSystem::Channels::Slot;

constexpr int CHUNK_FRAMES = 1024;

bool openMixer() {
    // No format changes allowed: SDL converts for the device, and our chunks stay valid as they are.
    return Mix_OpenAudioDevice(MixerSoundSystem::SAMPLE_RATE, AUDIO_S16SYS, 2, CHUNK_FRAMES, nullptr, 0) == 0;
}

bool onDummyDriver() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver && std::strcmp(driver, "dummy") == 0;
}

// Runs on the audio thread, on the channel's copy of the chunk's samples, before the channel volume.
void SDLCALL gainEffect(int, void* stream, int len, void* udata) {
    const float gain = static_cast<std::atomic<float>*>(udata)->load(std::memory_order_relaxed);
    if (gain == 1.0f) return;
    mixer::applyGain(static_cast<std::int16_t*>(stream), static_cast<std::size_t>(len) / sizeof(std::int16_t), gain);
}

void applyVolume(Slot& slot, int channel, double volume) {
    Mix_Volume(channel, mixer::channelVolume(volume));
    const float gain = mixer::gainFor(volume);
    slot.gain.store(gain, std::memory_order_relaxed);
    // Once registered the effect stays for the rest of this play; at gain 1 it does nothing.
    if (gain != 1.0f && !slot.gainRegistered) {
        if (Mix_RegisterEffect(channel, gainEffect, nullptr, &slot.gain) != 0)
            slot.gainRegistered = true;
        else
            std::fprintf(stderr, "sound: cannot amplify channel %d: %s\n", channel, Mix_GetError());
    }
}

// A play on one mixer channel; once the channel is reused by another play this handle does nothing.
class MixerChannel final : public SoundChannel {
public:
    MixerChannel(std::weak_ptr<MixerSoundSystem::Channels> channels, int index, std::uint64_t generation, double volume)
        : channels_(std::move(channels)), index_(index), generation_(generation), volume_(volume) {}

    void stop() override {
        if (current()) Mix_HaltChannel(index_);
    }
    void setVolume(double volume) override {
        volume_ = volume;
        if (auto c = current()) applyVolume(c->slots[index_], index_, volume);
    }
    double volume() const override { return volume_; }
    bool playing() const override { return current() && Mix_Playing(index_) != 0; }

    // Takes this handle over for a new play on the same channel.
    void rebind(std::uint64_t generation, double volume) {
        generation_ = generation;
        volume_ = volume;
    }

private:
    std::shared_ptr<MixerSoundSystem::Channels> current() const {
        auto c = channels_.lock();
        if (!c || c->slots[index_].generation != generation_) return nullptr;
        return c;
    }

    std::weak_ptr<MixerSoundSystem::Channels> channels_;
    int index_;
    std::uint64_t generation_;
    double volume_;
};

}  // namespace

MixerSoundSystem::MixerSoundSystem() : channels_(std::make_shared<Channels>()) {
    std::string reason;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        heldAudio_ = true;
        opened_ = openMixer();
        if (!opened_) reason = Mix_GetError();
    } else {
        reason = SDL_GetError();
    }

    if (opened_) {
        silent_ = onDummyDriver();
    } else {
        // No device: run on the dummy driver so that the game plays on, silently.
        if (heldAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        heldAudio_ = false;
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            heldAudio_ = true;
            // Someone else still holding the audio subsystem kept the old driver alive: switch it.
            if (!onDummyDriver()) {
                SDL_AudioQuit();
                SDL_AudioInit("dummy");
            }
            opened_ = openMixer();
        }
        silent_ = true;
        if (opened_)
            std::fprintf(stderr, "sound: no audio device (%s); playing silently on the dummy driver\n", reason.c_str());
        else
            std::fprintf(stderr, "sound: no audio device (%s) nor dummy driver (%s); sound is off\n", reason.c_str(), SDL_GetError());
    }

    if (opened_) {
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        rate_ = frequency;
        Mix_AllocateChannels(CHANNELS);
        Mix_Volume(-1, MIX_MAX_VOLUME);
    }
}

MixerSoundSystem::~MixerSoundSystem() {
    if (opened_) {
        Mix_HaltChannel(-1);
        for (auto& [name, sound] : sounds_) release(sound);
        Mix_CloseAudio();
    }
    if (heldAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerSoundSystem::addSound(const std::string& name, const SoundRecipe& recipe) {
    addSamples(name, synthesize(recipe, rate_));
}

void MixerSoundSystem::addSounds(const std::map<std::string, SoundRecipe>& recipes) {
    std::vector<const std::pair<const std::string, SoundRecipe>*> work;
    for (const auto& kv : recipes) work.push_back(&kv);
    std::vector<std::vector<std::int16_t>> done(work.size());
    std::vector<std::exception_ptr> failed(work.size());
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i; (i = next++) < work.size();) {
            try {
                done[i] = synthesize(work[i]->second, rate_);
            } catch (...) {
                failed[i] = std::current_exception();
            }
        }
    };
    const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < cores && t < work.size(); ++t) threads.emplace_back(worker);
    worker();
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < work.size(); ++i) {
        if (failed[i]) std::rethrow_exception(failed[i]);
        addSamples(work[i]->first, std::move(done[i]));
    }
}

void MixerSoundSystem::addSamples(const std::string& name, std::vector<std::int16_t> stereo) {
    if (stereo.size() % 2 != 0) stereo.pop_back();
    if (stereo.size() * sizeof(std::int16_t) > std::numeric_limits<Uint32>::max()) {
        throw std::length_error("sound: \"" + name + "\" is too long for the mixer");
    }
    auto [it, added] = sounds_.try_emplace(name);
    Sound& sound = it->second;
    if (!added) release(sound);
    sound.pcm = std::move(stereo);
    if (opened_ && !sound.pcm.empty()) {
        sound.chunk =
            Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sound.pcm.data()), static_cast<Uint32>(sound.pcm.size() * sizeof(std::int16_t)));
        if (!sound.chunk) std::fprintf(stderr, "sound: cannot load \"%s\": %s\n", name.c_str(), Mix_GetError());
    }
}

void MixerSoundSystem::release(Sound& sound) {
    // Freeing a chunk stops the channels that play it, so no channel reads the samples afterwards.
    for (auto& [start, view] : sound.views) Mix_FreeChunk(view);
    sound.views.clear();
    if (sound.chunk) Mix_FreeChunk(sound.chunk);
    sound.chunk = nullptr;
}

int MixerSoundSystem::freeChannel() const {
    for (int i = 0; i < CHANNELS; ++i) {
        if (Mix_Playing(i) == 0) return i;
    }
    return -1;
}

std::shared_ptr<SoundChannel> MixerSoundSystem::play(const std::string& name, double offsetMs, std::int32_t loops, double volume) {
    auto it = sounds_.find(name);
    if (it == sounds_.end()) {
        if (reportedUnknown_.insert(name).second) std::fprintf(stderr, "sound: no sound named \"%s\"\n", name.c_str());
        return nullptr;
    }
    Sound& sound = it->second;
    if (!sound.chunk) return nullptr;
    const std::size_t frames = sound.pcm.size() / 2;
    const std::size_t start = mixer::offsetFrames(offsetMs, rate_);
    if (start >= frames) return nullptr;

    Mix_Chunk* chunk = sound.chunk;
    if (start > 0) {
        // The offset is a view into the same samples; views are kept, so a repeated offset costs nothing.
        auto& view = sound.views[start];
        if (!view) {
            view = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sound.pcm.data() + 2 * start),
                                     static_cast<Uint32>((frames - start) * 2 * sizeof(std::int16_t)));
        }
        if (!view) {
            std::fprintf(stderr, "sound: cannot start \"%s\" at %g ms: %s\n", name.c_str(), offsetMs, Mix_GetError());
            sound.views.erase(start);
            return nullptr;
        }
        chunk = view;
    }

    const int channel = freeChannel();
    if (channel < 0) return nullptr;
    Slot& slot = channels_->slots[channel];
    ++slot.generation;
    // The mixer drops a channel's effects when a play ends, but not when one is halted by freeing
    // its chunk: clear them here so that no gain of an earlier play survives into this one.
    Mix_UnregisterAllEffects(channel);
    slot.gainRegistered = false;
    applyVolume(slot, channel, volume);
    if (Mix_PlayChannel(channel, chunk, mixer::loopsArgument(loops)) < 0) {
        std::fprintf(stderr, "sound: cannot play \"%s\": %s\n", name.c_str(), Mix_GetError());
        return nullptr;
    }
    auto& handle = handles_[channel];
    if (handle && handle.use_count() == 1) {
        static_cast<MixerChannel&>(*handle).rebind(slot.generation, volume);
    } else {
        // Someone still holds the earlier handle: it stays stale, and this play gets its own.
        handle = std::make_shared<MixerChannel>(channels_, channel, slot.generation, volume);
    }
    return handle;
}

bool MixerSoundSystem::has(const std::string& name) const {
    return sounds_.find(name) != sounds_.end();
}

void MixerSoundSystem::stopAll() {
    if (opened_) Mix_HaltChannel(-1);
}

}  // namespace pelmo
