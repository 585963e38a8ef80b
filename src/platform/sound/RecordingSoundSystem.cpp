/*
 * Answers plays from a table of sound lengths and logs them instead of making sound. Sounds must
 * be added before they are played, as the length decides whether a play gets a channel. The log
 * and the caller share that channel, while stopAll reaches it through a weak list.
 */
#include "platform/sound/RecordingSoundSystem.h"

#include "platform/core/NumberText.h"

namespace pelmo {

std::string SoundPlay::describe() const {
    return name + "@" + shortestNumber(volume);
}

std::string SoundPlay::describe(const std::vector<SoundPlay>& plays) {
    std::string s;
    for (const SoundPlay& p : plays) {
        if (!s.empty()) s += ' ';
        s += p.describe();
    }
    return s;
}

void RecordingSoundSystem::addSound(const std::string& name, const SoundRecipe& recipe) {
    addSound(name, recipe.durationMs());
}

void RecordingSoundSystem::addSound(const std::string& name, double lengthMs) {
    lengthsMs_[name] = lengthMs;
}

std::shared_ptr<SoundChannel> RecordingSoundSystem::play(const std::string& name, double offsetMs, std::int32_t loops, double volume) {
    auto it = lengthsMs_.find(name);
    if (it == lengthsMs_.end()) {
        unknownPlays_.push_back(name);
        return nullptr;
    }
    std::shared_ptr<RecordingChannel> channel;
    const double start = offsetMs > 0.0 ? offsetMs : 0.0;  // NaN starts at the beginning, as in the mixer
    // With a length of 500, an offset of 499 gets a channel and 500 gets null.
    if (start < it->second) {
        channel = std::make_shared<RecordingChannel>(volume);
        // Forget channels nobody holds any more, so the list stays as long as what plays.
        std::erase_if(live_, [](const auto& w) { return w.expired(); });
        live_.push_back(channel);
    }
    // Keeps the offset as asked, so -5 is logged as -5 though it starts at 0.
    plays_.push_back({name, offsetMs, loops, volume, channel});
    return channel;
}

bool RecordingSoundSystem::has(const std::string& name) const {
    return lengthsMs_.find(name) != lengthsMs_.end();
}

void RecordingSoundSystem::stopAll() {
    ++stopAllCount_;
    for (auto& w : live_) {
        if (auto c = w.lock()) c->stop();
    }
    live_.clear();
}

std::vector<SoundPlay> RecordingSoundSystem::takePlays() {
    std::vector<SoundPlay> taken;
    // live_ is left alone, so stopAll still reaches the channels of taken plays.
    taken.swap(plays_);
    return taken;
}

}  // namespace pelmo
