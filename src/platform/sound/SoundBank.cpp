/*
 * Turns sound recipes into 16-bit samples on demand or on one worker thread, going through the
 * disk cache. Each entry moves through its states under one mutex, while loading and synthesis run
 * outside it so that other sounds stay available. Whoever sets an entry to making owns it until
 * make() publishes the result and wakes the waiters. The worker keeps pointers to entries, so
 * their addresses must not change.
 */
#include "platform/sound/SoundBank.h"

#include <algorithm>

#include "platform/core/Check.h"
#include "platform/sound/Synthesize.h"

namespace pelmo {

SoundBank::SoundBank(int sampleRate, SoundCache cache) : rate_(sampleRate), cache_(std::move(cache)) {}

SoundBank::~SoundBank() {
    {
        // The lock ends before the join: the worker needs the mutex to finish, so joining while
        // holding it would deadlock.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (worker_.joinable()) worker_.join();
}

SoundBank::Id SoundBank::add(SoundRecipe recipe) {
    std::lock_guard lock(mutex_);
    Entry& e = entries_.emplace_back();
    // Read before the recipe is moved away; exactly 5000 ms already counts as long.
    e.isLong = recipe.durationMs() >= LONG_MS;
    e.recipe = std::move(recipe);
    return entries_.size() - 1;
}

SoundBank::Id SoundBank::addSamples(std::vector<std::int16_t> samples) {
    std::lock_guard lock(mutex_);
    Entry& e = entries_.emplace_back();
    e.state = State::ready;
    e.samples = std::move(samples);
    return entries_.size() - 1;
}

void SoundBank::release(Id id) {
    std::unique_lock lock(mutex_);
    PELMO_CHECK(id < entries_.size(), "SoundBank::release: no sound " + std::to_string(id));
    Entry& e = entries_[id];
    // The thread making the sound reads its recipe without the lock, so the recipe must not vanish
    // before it is done.
    changed_.wait(lock, [&] { return e.state != State::making; });
    e.state = State::released;
    e.recipe.reset();
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<std::int16_t>().swap(e.samples);
}

std::string SoundBank::keyOf(const SoundRecipe& recipe) const {
    // Rate and synthesis version are part of the key, so samples made under other settings are not
    // found.
    return recipe.canonicalText() + "\nrate=" + std::to_string(rate_) + "\nsynthesis=" + std::to_string(SYNTHESIS_VERSION);
}

void SoundBank::make(Entry& e, bool keep) {
    const std::string key = keyOf(*e.recipe);
    bool synthesised = false, stored = false;
    std::vector<std::int16_t> samples;
    if (auto found = cache_.load(key)) {
        samples = std::move(*found);
    } else {
        samples = synthesize(*e.recipe, rate_);
        synthesised = true;
        stored = cache_.store(key, samples);
    }
    // A long sound that the cache holds goes back to disk until it is played; one that could not
    // be stored stays, since making it again would cost far more than keeping it.
    const bool toDisk = !keep && e.isLong && (stored || !synthesised);
    std::lock_guard lock(mutex_);
    // The flags add 0 or 1: an 8000 ms sound newly made and stored by the worker counts in
    // synthesised and stored, then ends as cached.
    counts_.synthesised += synthesised;
    counts_.read += !synthesised;
    counts_.stored += stored;
    if (toDisk) {
        e.state = State::cached;
    } else {
        e.samples = std::move(samples);
        e.recipe.reset();
        e.state = State::ready;
    }
    changed_.notify_all();
}

const std::vector<std::int16_t>& SoundBank::samples(Id id) {
    std::unique_lock lock(mutex_);
    PELMO_CHECK(id < entries_.size(), "SoundBank::samples: no sound " + std::to_string(id));
    Entry& e = entries_[id];
    changed_.wait(lock, [&] { return e.state != State::making; });
    PELMO_CHECK(e.state != State::released, "SoundBank::samples: sound " + std::to_string(id) + " was released");
    if (e.state == State::ready) return e.samples;
    // Claimed before unlocking, so no second thread makes it too. A cached sound also comes this
    // way and is read back, or synthesised again if its file is gone.
    e.state = State::making;
    lock.unlock();
    make(e, true);
    return e.samples;
}

void SoundBank::prepareInBackground(std::function<void()> first) {
    std::lock_guard lock(mutex_);
    // A finished thread stays joinable until joined, so later calls do nothing; sounds added since
    // are made on first use.
    if (worker_.joinable()) return;
    std::vector<Entry*> order;
    for (Entry& e : entries_)
        if (e.state == State::recipe) order.push_back(&e);
    std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->recipe->durationMs() > b->recipe->durationMs(); });
    workerStarted_ = true;
    // Cleared before the thread starts, so a wait right after this call really waits.
    workerDone_ = false;
    worker_ = std::thread([this, order = std::move(order), first = std::move(first)]() mutable { run(std::move(order), std::move(first)); });
}

void SoundBank::run(std::vector<Entry*> order, std::function<void()> first) {
    if (first) first();
    for (Entry* e : order) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            // Made meanwhile by a play, or released.
            if (e->state != State::recipe) continue;
            e->state = State::making;
        }
        make(*e, false);
    }
    // Reached after an early stop as well, so waiters are woken either way.
    std::lock_guard lock(mutex_);
    workerDone_ = true;
    changed_.notify_all();
}

void SoundBank::waitUntilPrepared() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return workerDone_; });
}

bool SoundBank::prepared() const {
    std::lock_guard lock(mutex_);
    return workerStarted_ && workerDone_;
}

std::size_t SoundBank::residentBytes() const {
    std::lock_guard lock(mutex_);
    std::size_t bytes = 0;
    for (const Entry& e : entries_) bytes += e.samples.size() * sizeof(std::int16_t);
    return bytes;
}

bool SoundBank::holdsRecipe(Id id) const {
    std::lock_guard lock(mutex_);
    // Also true for a cached long sound, whose samples are not in memory.
    return id < entries_.size() && entries_[id].recipe.has_value();
}

bool SoundBank::holdsSamples(Id id) const {
    std::lock_guard lock(mutex_);
    return id < entries_.size() && entries_[id].state == State::ready;
}

SoundBank::Counts SoundBank::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

}  // namespace pelmo
