#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelmo {

// Synthesised samples kept on disk from one run to the next, so that a second start reads its
// sounds instead of making them again. A file holds one sound: its samples, the key they were made
// from (the recipe's canonical text, the sample rate and the synthesiser's version) and a checksum.
// The file is named by a hash of the key, but only a file whose whole key matches and whose size
// and checksum are right is taken: anything else (cut short, damaged, from another recipe) is a
// miss, and the sound is made and stored again. Stores are atomic: a new file is written beside
// the old one and renamed over it, so a reader never sees half of one. Safe from any thread.
class SoundCache {
public:
    // No cache: every load misses and every store is refused.
    SoundCache() = default;
    explicit SoundCache(std::string folder) : folder_(std::move(folder)) {}

    bool enabled() const { return !folder_.empty(); }
    const std::string& folder() const { return folder_; }
    // Where the samples of `key` are kept.
    std::string pathFor(const std::string& key) const;

    // The samples kept for `key`, when a whole, matching file holds them.
    std::optional<std::vector<std::int16_t>> load(const std::string& key) const;
    // Keeps the samples for `key`, creating the folder (0700) when it is missing. False when the
    // cache is off or the file could not be written; nothing half-written is left behind.
    bool store(const std::string& key, std::span<const std::int16_t> samples) const;

    // The checksum a file carries of its samples (exposed for the tests that damage files).
    static std::uint64_t checksum(std::span<const std::int16_t> samples);

private:
    std::string folder_;
};

}  // namespace pelmo
