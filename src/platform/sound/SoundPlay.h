#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pelmo {

class RecordingChannel;

// One play asked of the RecordingSoundSystem, as the game asked it.
struct SoundPlay {
    std::string name;
    double offsetMs = 0.0;
    std::int32_t loops = 0;
    double volume = 1.0;
    std::shared_ptr<RecordingChannel> channel;  // what play() answered (null for an offset past the end)

    // Two plays are the same request whatever channel they were given.
    bool operator==(const SoundPlay& o) const {
        return name == o.name && offsetMs == o.offsetMs && loops == o.loops && volume == o.volume;
    }
};

}  // namespace pelmo
