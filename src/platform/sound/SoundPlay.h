#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmo {

class RecordingChannel;

// One play asked of the RecordingSoundSystem, as the game asked it.
struct SoundPlay {
    std::string name;
    double offsetMs = 0.0;
    std::int32_t loops = 0;
    double volume = 1.0;
    std::shared_ptr<RecordingChannel> channel;  // what play() answered (null for an offset past the end)

    // "NAME@VOLUME", as the runner prints a play.
    std::string describe() const;
    // The plays so described, in order, separated by spaces.
    static std::string describe(const std::vector<SoundPlay>& plays);

    // Two plays are the same request whatever channel they were given.
    bool operator==(const SoundPlay& o) const { return name == o.name && offsetMs == o.offsetMs && loops == o.loops && volume == o.volume; }
};

}  // namespace pelmo
