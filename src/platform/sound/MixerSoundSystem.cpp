#include "platform/sound/MixerSoundSystem.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/sound/MixerLibrary.h"
#include "platform/sound/MixerMath.h"
#include "platform/sound/SoundNotice.h"

namespace pelmo {

struct MixerSoundSystem::Channels {
    struct Slot {
        std::atomic<float> gain{1.0f};  // read by the gain effect on the audio thread
        std::uint64_t generation = 0;   // counts plays on this channel; a handle remembers its own
        bool gainRegistered = false;
    };
    const MixerLibrary* mix = nullptr;
    std::array<Slot, CHANNELS> slots;
};

namespace {

using Slot = MixerSoundSystem::Channels::Slot;

bool onDummyDriver() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver && std::strcmp(driver, "dummy") == 0;
}

bool openMixer(const MixerLibrary& mix) {
    // On the dummy driver nothing is heard, so no tap waits out a buffer's latency: there the
    // audio thread wakes for a long buffer, a few times a second, instead of 43 times for the
    // same mixing (on a machine without sound it was a tenth of the game's CPU at rest).
    const int frames = onDummyDriver() ? MixerSoundSystem::SILENT_BUFFER_FRAMES : MixerSoundSystem::BUFFER_FRAMES;
    // No format changes allowed: SDL converts for the device, and our chunks stay valid as they are.
    return mix.openAudioDevice(MixerSoundSystem::SAMPLE_RATE, AUDIO_S16SYS, 1, frames, nullptr, 0) == 0;
}

// Runs on the audio thread, on the channel's copy of the chunk's samples, before the channel volume.
void SDLCALL gainEffect(int, void* stream, int len, void* udata) {
    const float gain = static_cast<std::atomic<float>*>(udata)->load(std::memory_order_relaxed);
    if (gain == 1.0f) return;
    mixer::applyGain(static_cast<std::int16_t*>(stream), static_cast<std::size_t>(len) / sizeof(std::int16_t), gain);
}

void tell(NoticeSink& notices, SoundNotice what, const std::string& subject, std::string text) {
    notices.notice(Notice::of(what, subject, std::move(text)));
}

void applyVolume(const MixerLibrary& mix, Slot& slot, int channel, double volume, NoticeSink& notices) {
    mix.volume(channel, mixer::channelVolume(volume));
    const float gain = mixer::gainFor(volume);
    slot.gain.store(gain, std::memory_order_relaxed);
    // Once registered the effect stays for the rest of this play; at gain 1 it does nothing.
    if (gain != 1.0f && !slot.gainRegistered) {
        if (mix.registerEffect(channel, gainEffect, nullptr, &slot.gain) != 0)
            slot.gainRegistered = true;
        else
            tell(notices, SoundNotice::cannotAmplify, "", "cannot amplify channel " + std::to_string(channel) + ": " + SDL_GetError());
    }
}

// A play on one mixer channel; once the channel is reused by another play this handle does nothing.
class MixerChannel final : public SoundChannel {
public:
    MixerChannel(std::weak_ptr<MixerSoundSystem::Channels> channels, int index, std::uint64_t generation, double volume, NoticeSink& notices)
        : channels_(std::move(channels)), index_(index), generation_(generation), volume_(volume), notices_(&notices) {}

    void stop() override {
        if (auto c = current()) c->mix->haltChannel(index_);
    }
    void setVolume(double volume) override {
        volume_ = volume;
        if (auto c = current()) applyVolume(*c->mix, c->slots[index_], index_, volume, *notices_);
    }
    double volume() const override { return volume_; }
    bool playing() const override {
        auto c = current();
        return c && c->mix->playing(index_) != 0;
    }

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
    NoticeSink* notices_;
};

}  // namespace

MixerSoundSystem::MixerSoundSystem(SoundCache cache) : bank_(SAMPLE_RATE, std::move(cache)), channels_(std::make_shared<Channels>()) {}

bool MixerSoundSystem::open() {
    if (tried_) return opened_;
    tried_ = true;
    std::string reason;
    mix_ = MixerLibrary::get(&reason);
    if (!mix_) {
        silent_ = true;
        tell(*notices_, SoundNotice::mixerMissing, "", "SDL_mixer cannot be loaded (" + reason + "); sound is off");
        return false;
    }
    channels_->mix = mix_;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        heldAudio_ = true;
        opened_ = openMixer(*mix_);
        if (!opened_) reason = SDL_GetError();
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
            opened_ = openMixer(*mix_);
        }
        silent_ = true;
        if (opened_)
            tell(*notices_, SoundNotice::silentDevice, "", "no audio device (" + reason + "); playing silently on the dummy driver");
        else
            tell(*notices_, SoundNotice::soundOff, "", "no audio device (" + reason + ") nor dummy driver (" + SDL_GetError() + "); sound is off");
    }

    if (opened_) {
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        mix_->querySpec(&frequency, &format, &channels);
        rate_ = frequency;
        mix_->allocateChannels(CHANNELS);
        mix_->volume(-1, MIX_MAX_VOLUME);
    }
    return opened_;
}

MixerSoundSystem::~MixerSoundSystem() {
    if (opened_) {
        mix_->haltChannel(-1);
        for (auto& [name, sound] : sounds_) release(sound);
        mix_->closeAudio();
    }
    if (heldAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerSoundSystem::addSound(const std::string& name, SoundRecipe recipe) {
    auto [it, added] = sounds_.try_emplace(name);
    if (!added) {
        release(it->second);
        bank_.release(it->second.id);
        it->second = Sound{};
    }
    it->second.id = bank_.add(std::move(recipe));
}

void MixerSoundSystem::addSounds(std::map<std::string, SoundRecipe> recipes) {
    for (auto& [name, recipe] : recipes) addSound(name, std::move(recipe));
}

void MixerSoundSystem::addSamples(const std::string& name, std::vector<std::int16_t> mono) {
    if (mono.size() * sizeof(std::int16_t) > std::numeric_limits<Uint32>::max()) {
        throw std::length_error("sound: \"" + name + "\" is too long for the mixer");
    }
    auto [it, added] = sounds_.try_emplace(name);
    if (!added) {
        release(it->second);
        bank_.release(it->second.id);
        it->second = Sound{};
    }
    it->second.id = bank_.addSamples(std::move(mono));
}

void MixerSoundSystem::prepareInBackground() {
    bank_.prepareInBackground([] { MixerLibrary::get(); });
}

void MixerSoundSystem::release(Sound& sound) {
    if (!mix_) return;
    // Freeing a chunk stops the channels that play it, so no channel reads the samples afterwards.
    for (auto& [start, view] : sound.views) mix_->freeChunk(view);
    sound.views.clear();
    if (sound.chunk) mix_->freeChunk(sound.chunk);
    sound.chunk = nullptr;
    sound.pcm = nullptr;
}

Mix_Chunk* MixerSoundSystem::chunkOf(const std::string& name, Sound& sound) {
    if (sound.pcm) return sound.chunk;
    const std::vector<std::int16_t>& pcm = bank_.samples(sound.id);
    if (pcm.size() * sizeof(std::int16_t) > std::numeric_limits<Uint32>::max()) {
        tell(*notices_, SoundNotice::tooLong, name, "\"" + name + "\" is too long for the mixer");
        return nullptr;
    }
    sound.pcm = &pcm;
    if (!pcm.empty()) {
        // The mixer only reads the samples; they stay the bank's.
        sound.chunk = mix_->quickLoadRaw(reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(pcm.data())),
                                         static_cast<Uint32>(pcm.size() * sizeof(std::int16_t)));
        if (!sound.chunk) tell(*notices_, SoundNotice::cannotLoad, name, "cannot load \"" + name + "\": " + SDL_GetError());
    }
    return sound.chunk;
}

int MixerSoundSystem::freeChannel() const {
    for (int i = 0; i < CHANNELS; ++i) {
        if (mix_->playing(i) == 0) return i;
    }
    return -1;
}

std::shared_ptr<SoundChannel> MixerSoundSystem::play(const std::string& name, double offsetMs, std::int32_t loops, double volume) {
    auto it = sounds_.find(name);
    if (it == sounds_.end()) {
        if (reportedUnknown_.insert(name).second) tell(*notices_, SoundNotice::unknownSound, name, "no sound named \"" + name + "\"");
        return nullptr;
    }
    if (!open()) return nullptr;
    Sound& sound = it->second;
    Mix_Chunk* chunk = chunkOf(name, sound);
    if (!chunk) return nullptr;
    const std::size_t frames = sound.pcm->size();
    const std::size_t start = mixer::offsetFrames(offsetMs, rate_);
    if (start >= frames) return nullptr;

    if (start > 0) {
        // The offset is a view into the same samples; views are kept, so a repeated offset costs nothing.
        auto& view = sound.views[start];
        if (!view) {
            view = mix_->quickLoadRaw(reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(sound.pcm->data() + start)),
                                      static_cast<Uint32>((frames - start) * sizeof(std::int16_t)));
        }
        if (!view) {
            char at[32];
            std::snprintf(at, sizeof at, "%g", offsetMs);
            tell(*notices_, SoundNotice::cannotStart, name, "cannot start \"" + name + "\" at " + at + " ms: " + SDL_GetError());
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
    mix_->unregisterAllEffects(channel);
    slot.gainRegistered = false;
    applyVolume(*mix_, slot, channel, volume, *notices_);
    if (mix_->playChannel(channel, chunk, mixer::loopsArgument(loops)) < 0) {
        tell(*notices_, SoundNotice::cannotPlay, name, "cannot play \"" + name + "\": " + SDL_GetError());
        return nullptr;
    }
    auto& handle = handles_[channel];
    if (handle && handle.use_count() == 1) {
        static_cast<MixerChannel&>(*handle).rebind(slot.generation, volume);
    } else {
        // Someone still holds the earlier handle: it stays stale, and this play gets its own.
        handle = std::make_shared<MixerChannel>(channels_, channel, slot.generation, volume, *notices_);
    }
    return handle;
}

bool MixerSoundSystem::has(const std::string& name) const {
    return sounds_.find(name) != sounds_.end();
}

void MixerSoundSystem::stopAll() {
    if (opened_) mix_->haltChannel(-1);
}

}  // namespace pelmo
