/*
 * Drives TextureCache with fake textures of chosen sizes that count how many of them are alive, so
 * that its byte totals and its releases can both be checked. A frame goes in a fixed order:
 * nextFrame, then use or put for what the frame needs, then evict. Besides eviction, the tests
 * cover failed textures, replaced and recounted ones, entries moved to another key, and keys that
 * must stay distinct.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/render/TextureCache.h"
#include "support/AllocationCount.h"

namespace pelmo {
namespace {

// Stands for a canvas's texture: only its size matters to the cache.
class FakeTexture : public CanvasTexture {
public:
    // The counter rises here and falls in the destructor, so it equals the number of fake textures
    // alive.
    explicit FakeTexture(std::int64_t bytes, int* alive = nullptr) : bytes_(bytes), alive_(alive) {
        if (alive_) ++*alive_;
    }
    ~FakeTexture() override {
        if (alive_) --*alive_;
    }
    std::int64_t bytes() const override { return bytes_; }

private:
    std::int64_t bytes_;
    int* alive_;
};

// The size is the same for every letter, so the letter alone tells the entries apart.
TextureCache::Key picture(char name) {
    return TextureCache::pictureKey(name, 10, 10);
}

// The cache's letters, in order, and their bytes.
std::string held(const TextureCache& cache, const char* names) {
    std::string out;
    // Uses peek because looking must not count as use: this runs over all letters after the
    // checked steps, and an entry refreshed by it would never become idle.
    for (const char* n = names; *n; ++n)
        if (cache.peek(picture(*n))) out += *n;
    return out;
}

// One rule for everything: unused for the idle limit, an entry goes; over the budget, the one used
// longest ago goes, never one used in the current frame.
TEST(TextureCache, DropsWhatIsIdleAndKeepsWithinTheBudgetOldestFirst) {
    TextureCache cache;
    cache.setIdleFrames(4);
    // Room for three entries of 100 bytes; a fourth puts the cache over.
    cache.setBudget(300);
    int alive = 0;
    // The steps are consecutive frames. In frame 5 the last uses are a 4, b 2, c 3 and d 5: 400
    // bytes, so b goes. The entries c and d are last used in frame 8, are still held in frame 11
    // and go in frame 12, four frames later.
    const struct Step {
        const char* use;  // entries used in this frame, made when missing (100 bytes each)
        const char* held;
        const char* why;
    } steps[] = {
        {"a", "a", "one"},
        {"b", "ab", "under the budget"},
        {"c", "abc", "at it"},
        {"a", "abc", "a used again: now the newest"},
        {"d", "acd", "over: b, used longest ago, goes"},
        {"de", "ade", "c goes; the two used now stay"},
        {"abcd", "abcd", "a frame using more than the budget keeps all it uses"},
        {"bcd", "bcd", "the next one drops what it does not use"},
        {"b", "bcd", ""},
        {"b", "bcd", ""},
        {"b", "bcd", "c and d unused for three frames"},
        {"b", "b", "and for four: idle, they go"},
        {"", "b", ""},
        {"", "b", ""},
        {"", "b", "b unused for three"},
        {"", "", "b idle too"},
    };
    int frame = 0;
    for (const Step& s : steps) {
        cache.nextFrame();
        for (const char* n = s.use; *n; ++n)
            if (!cache.use(picture(*n))) cache.put(picture(*n), std::make_unique<FakeTexture>(100, &alive));
        cache.evict();
        ++frame;
        // An empty reason marks a frame that only lets time pass and is not checked.
        if (*s.why == 0) continue;
        EXPECT_EQ(held(cache, "abcde"), s.held) << "frame " << frame << ": " << s.why;
        EXPECT_EQ(cache.bytes(), 100 * static_cast<std::int64_t>(std::string(s.held).size())) << s.why;
        EXPECT_EQ(alive, cache.size()) << "a dropped entry's texture lives on";
    }
}

TEST(TextureCache, AFailureIsRememberedAndCostsNothing) {
    TextureCache cache;
    cache.nextFrame();
    // A null texture still makes an entry. A later use then finds that entry, which tells a known
    // failure from a key never tried.
    TextureCache::Entry& e = cache.put(picture('x'), nullptr);
    EXPECT_EQ(e.texture, nullptr);
    EXPECT_EQ(cache.bytes(), 0);
    ASSERT_NE(cache.use(picture('x')), nullptr) << "not tried again while it is in use";
}

TEST(TextureCache, ReplacingAndRecountingKeepTheBytesRight) {
    TextureCache cache;
    int alive = 0;
    cache.nextFrame();
    cache.put(picture('a'), std::make_unique<FakeTexture>(100, &alive));
    // Putting to a key already held replaces its texture: the total is 40 bytes, not 140, and the
    // first texture is destroyed.
    cache.put(picture('a'), std::make_unique<FakeTexture>(40, &alive));
    EXPECT_EQ(cache.bytes(), 40);
    EXPECT_EQ(alive, 1);
    TextureCache::Entry* e = cache.use(picture('a'));
    ASSERT_NE(e, nullptr);
    e->texture = std::make_unique<FakeTexture>(70, &alive);
    // The texture was exchanged directly in the entry, so the cache has to be told to count it
    // again: 40 becomes 70.
    cache.recount(*e);
    EXPECT_EQ(cache.bytes(), 70);
    cache.erase(picture('a'));
    EXPECT_EQ(cache.bytes(), 0);
    EXPECT_EQ(alive, 0);
}

// A text redrawn as another keeps its entry and texture under the new key, and allocates nothing.
TEST(TextureCache, AnEntryMovesToAnotherKeyWithoutAllocating) {
    TextureCache cache;
    int alive = 0;
    cache.nextFrame();
    const TextureCache::Key one = TextureCache::textKey(1, 50, 20), two = TextureCache::textKey(2, 50, 20);
    const TextureCache::Key three = TextureCache::textKey(3, 50, 20);
    cache.put(one, std::make_unique<FakeTexture>(100, &alive)).text = "12조각";
    cache.put(three, std::make_unique<FakeTexture>(30, &alive));
    // Warm: the hash table's buckets exist.
    cache.rekey(one, two);
    cache.rekey(two, one);
    // Counted after the moves there and back, so that just the next rekey is measured.
    const long long before = test::allocationCount();
    TextureCache::Entry& moved = cache.rekey(one, two);
    EXPECT_EQ(test::allocationCount(), before);
    EXPECT_EQ(moved.text, "12조각");
    EXPECT_EQ(cache.peek(one), nullptr);
    EXPECT_EQ(cache.bytes(), 130);
    // Onto a key in use: the entry there goes.
    cache.rekey(two, three);
    // The moved entry of 100 bytes replaces the one of 30 under key three, so the total falls from
    // 130 to 100.
    EXPECT_EQ(cache.size(), 1);
    EXPECT_EQ(cache.bytes(), 100);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(cache.count(TextureCache::Kind::Text), 1);
    EXPECT_EQ(cache.count(TextureCache::Kind::Picture), 0);
}

TEST(TextureCache, KeysOfDifferentKindsOrSizesNeverMeet) {
    // The number 7 appears as a picture, a text and an overlay's address, and once with width and
    // height exchanged.
    const TextureCache::Key keys[] = {
        TextureCache::pictureKey(7, 10, 20),      TextureCache::pictureKey(7, 20, 10),      TextureCache::pictureKey(8, 10, 20),
        TextureCache::textKey(7, 10, 20),         TextureCache::overlayKey(reinterpret_cast<const void*>(7)),
        TextureCache::pictureKey(-1, 10, 20),
    };
    TextureCache cache;
    cache.nextFrame();
    for (const auto& k : keys) cache.put(k, std::make_unique<FakeTexture>(1));
    // Equal keys would replace each other, so a full count shows that all are distinct.
    EXPECT_EQ(cache.size(), static_cast<int>(std::size(keys)));
}

}  // namespace
}  // namespace pelmo
