#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sound/RecordingChannel.h"
#include "platform/sound/SoundPlay.h"
#include "platform/sound/SoundRecipe.h"
#include "platform/sound/SoundSystem.h"

namespace pelmo {

// The headless sound: it synthesises nothing and records every play, in order, for tests and the
// scripted runner. It has no clock, so a channel plays until it is stopped (or stopAll); a play whose
// offset lies at or past the sound's end is recorded but answers null, as the mixer's would.
// A play of an unknown name is not a play: it answers null and lands in unknownPlays() instead.
class RecordingSoundSystem final : public SoundSystem {
public:
    void addSound(const std::string& name, const SoundRecipe& recipe);
    // A sound known only by name and length, for tests that need no recipe.
    void addSound(const std::string& name, double lengthMs);

    std::shared_ptr<SoundChannel> play(const std::string& name, double offsetMs, std::int32_t loops, double volume) override;
    bool has(const std::string& name) const override;
    void stopAll() override;

    const std::vector<SoundPlay>& plays() const { return plays_; }
    // The plays so far, leaving none recorded.
    std::vector<SoundPlay> takePlays();
    const std::vector<std::string>& unknownPlays() const { return unknownPlays_; }
    int stopAllCount() const { return stopAllCount_; }

private:
    std::unordered_map<std::string, double> lengthsMs_;
    std::vector<SoundPlay> plays_;
    std::vector<std::weak_ptr<RecordingChannel>> live_;  // channels stopAll must reach
    std::vector<std::string> unknownPlays_;
    int stopAllCount_ = 0;
};

}  // namespace pelmo
