#pragma once

#include <vector>

#include "platform/sound/SoundSystem.h"

namespace pelmo {

// A channel of the RecordingSoundSystem: it plays until stopped and remembers what was done to it.
class RecordingChannel final : public SoundChannel {
public:
    explicit RecordingChannel(double volume) : volume_(volume) {}

    void stop() override { stopped_ = true; }
    void setVolume(double volume) override;
    double volume() const override { return volume_; }
    bool playing() const override { return !stopped_; }

    bool stopped() const { return stopped_; }
    // Every setVolume, in order (the starting volume is the play's).
    const std::vector<double>& volumeChanges() const { return volumeChanges_; }

private:
    double volume_;
    bool stopped_ = false;
    std::vector<double> volumeChanges_;
};

}  // namespace pelmo
