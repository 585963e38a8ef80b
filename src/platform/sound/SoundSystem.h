#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pelmo {

// A sound that is playing: it can be stopped and given a new volume.
class SoundChannel {
public:
    virtual ~SoundChannel() = default;
    virtual void stop() = 0;
    virtual void setVolume(double volume) = 0;
    virtual double volume() const = 0;
    virtual bool playing() const = 0;
};

// Plays library sounds by linkage name. Volumes above 1 amplify (with clipping).
class SoundSystem {
public:
    virtual ~SoundSystem() = default;
    // loops: how many times the sound plays in all (0 and 1 both mean once), up to 2,147,483,647.
    // Answers null when the sound is unknown or no channel is free.
    virtual std::shared_ptr<SoundChannel> play(const std::string& name, double offsetMs, std::int32_t loops, double volume) = 0;
    virtual bool has(const std::string& name) const = 0;
    virtual void stopAll() = 0;
};

}  // namespace pelmo
