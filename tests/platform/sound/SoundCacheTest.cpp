#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound/SoundCache.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

std::vector<std::int16_t> ramp(std::size_t n) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>(i * 37 % 60000 - 30000);
    return s;
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(SoundCache, GivesBackWhatItKeptAndNothingForAnotherKey) {
    test::TempDir dir;
    const SoundCache cache(dir.path() + "/deep/er/sounds");
    const auto samples = ramp(44100);
    ASSERT_TRUE(cache.store("recipe A", samples));
    EXPECT_EQ(cache.load("recipe A"), samples);
    EXPECT_FALSE(cache.load("recipe B"));
    EXPECT_FALSE(cache.load("recipe A "));
    // Stored again, it is replaced whole.
    const auto shorter = ramp(100);
    ASSERT_TRUE(cache.store("recipe A", shorter));
    EXPECT_EQ(cache.load("recipe A"), shorter);
    // The folders it made are the user's own; no temporary file is left behind.
    struct stat st{};
    ASSERT_EQ(stat(cache.folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(cache.folder()), fs::directory_iterator()), 1);
}

// Every way a file can be wrong is a miss, never samples: cut anywhere, grown, damaged in its
// header, its key or its samples, or holding another key under the same name.
TEST(SoundCache, AnythingButAWholeMatchingFileIsAMiss) {
    test::TempDir dir;
    const SoundCache cache(dir.path());
    const std::string key = "voice wave=0 volume=0.8";
    ASSERT_TRUE(cache.store(key, ramp(1000)));
    const std::string path = cache.pathFor(key);
    const std::string good = bytesOf(path);
    const std::size_t header = 32, samplesAt = header + key.size();
    ASSERT_EQ(good.size(), samplesAt + 2000);

    auto flip = [&](std::size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x10);
        return b;
    };
    auto swapKey = [&] {
        std::string b = good;
        b[header + 3] = 'X';  // another key of the same length, in a file of the right size
        return b;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the header", good.substr(0, 20)},
        {"cut in the key", good.substr(0, header + 5)},
        {"cut after the key", good.substr(0, samplesAt)},
        {"cut in the samples", good.substr(0, good.size() - 1)},
        {"one sample short", good.substr(0, good.size() - 2)},
        {"grown", good + std::string(2, '\0')},
        {"magic", flip(0)},
        {"format", flip(8)},
        {"key length", flip(12)},
        {"sample count", flip(16)},
        {"checksum", flip(24)},
        {"key", swapKey()},
        {"first sample", flip(samplesAt)},
        {"last sample", flip(good.size() - 1)},
    };
    for (const auto& c : cases) {
        write(path, c.bytes);
        EXPECT_FALSE(cache.load(key)) << c.what;
    }
    write(path, good);
    EXPECT_TRUE(cache.load(key)) << "the good file again";
}

TEST(SoundCache, OffOrUnwritableItKeepsNothing) {
    const SoundCache off;
    EXPECT_FALSE(off.enabled());
    EXPECT_FALSE(off.store("k", ramp(10)));
    EXPECT_FALSE(off.load("k"));

    test::TempDir dir;
    // A file where the folder should be.
    write(dir.file("blocked"), "x");
    const SoundCache blocked(dir.file("blocked") + "/sounds");
    EXPECT_FALSE(blocked.store("k", ramp(10)));
    EXPECT_FALSE(blocked.load("k"));
}

}  // namespace
}  // namespace pelmo
