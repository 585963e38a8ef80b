#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pelmo {

class SoundChannel;
class SoundSystem;

// A shared volume level: its value is taken when a sound starts. Above 1 amplifies.
struct SoundTransform {
    double volume = 1;
};

// One library sound, created once by Main and played by the screens at one of the shared levels.
class GameSound {
public:
    GameSound(SoundSystem& system, std::string name) : system_(system), name_(std::move(name)) {}

    // Plays from startMs, `loops` times in all (0 and 1: once), at the level's current value.
    // Null when the platform could not play it.
    std::shared_ptr<SoundChannel> play(double startMs = 0, std::int32_t loops = 0, const SoundTransform* level = nullptr) const;
    const std::string& name() const { return name_; }

private:
    SoundSystem& system_;
    std::string name_;
};

}  // namespace pelmo
