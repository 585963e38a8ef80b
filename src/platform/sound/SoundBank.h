#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/SoundCache.h"
#include "platform/sound/SoundRecipe.h"

namespace pelmo {

// The samples of the game's sounds, made when they are first needed instead of before the first
// frame: read from the cache when it holds them, else synthesised from their recipe and cached. A
// worker thread prepares them in the background once asked to; a sound wanted before the worker
// has come to it is made on the spot by the thread that wants it (or waited for, while the worker
// is making it). Nothing is held twice: a sound's recipe is let go once its samples are in memory.
//
// What stays in memory: every short sound (an effect must start the moment it is played), and a
// long one (a background track) only once it has been played. Until then a track the cache holds
// stays on disk, where reading it takes a millisecond or two.
class SoundBank {
public:
    using Id = std::size_t;

    // Sounds at least this long stay on disk until first played, when the cache holds them.
    static constexpr double LONG_MS = 5000.0;

    struct Counts {
        int synthesised = 0;  // sounds made from their recipe
        int read = 0;         // sounds found whole in the cache
        int stored = 0;       // sounds written to the cache
    };

    SoundBank(int sampleRate, SoundCache cache);
    // Stops the worker after the sound it is making.
    ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // A sound to be made from its recipe when needed.
    Id add(SoundRecipe recipe);
    // A sound whose samples are ready.
    Id addSamples(std::vector<std::int16_t> samples);
    // Forgets a sound's samples and recipe (a sound that was replaced); its id is not used again.
    void release(Id id);

    // The sound's samples, made now if need be. They stay put until release(id).
    const std::vector<std::int16_t>& samples(Id id);
    // Starts the worker, once: it runs `first`, then goes through the sounds added so far, longest
    // first (they take longest to make, and a background track is what a screen plays first).
    void prepareInBackground(std::function<void()> first = {});
    // Until the worker has gone through every sound (at once when it was never started).
    void waitUntilPrepared();
    // Whether the worker was started and has gone through every sound.
    bool prepared() const;

    // Bytes of samples in memory now.
    std::size_t residentBytes() const;
    bool holdsRecipe(Id id) const;
    bool holdsSamples(Id id) const;
    Counts counts() const;
    int sampleRate() const { return rate_; }
    const SoundCache& cache() const { return cache_; }

private:
    enum class State {
        recipe,  // only the recipe: nothing made yet
        making,  // a thread is making its samples; the others wait
        cached,  // made and checked in the cache, not in memory; the recipe is kept in case the file goes
        ready,   // the samples are in memory
        released,
    };
    struct Entry {
        State state = State::recipe;
        std::optional<SoundRecipe> recipe;
        std::vector<std::int16_t> samples;
        bool isLong = false;
    };

    // Makes the entry's samples (the caller has marked it `making`); `keep` false lets a long sound
    // the cache now holds go back to disk. Runs outside the lock.
    void make(Entry& e, bool keep);
    std::string keyOf(const SoundRecipe& recipe) const;
    void run(std::vector<Entry*> order, std::function<void()> first);

    const int rate_;
    const SoundCache cache_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Entry> entries_;  // a deque: adding an entry leaves the others where they are
    Counts counts_;
    bool stopping_ = false;
    bool workerStarted_ = false;
    bool workerDone_ = true;
    std::thread worker_;
};

}  // namespace pelmo
