#include "platform/sound/SoundCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace pelmo {

namespace {

constexpr char MAGIC[8] = {'P', 'E', 'L', 'S', 'N', 'D', '\r', '\n'};
constexpr std::uint32_t FORMAT = 1;
// A key longer than this is no key of ours: a damaged length field, not a reason to allocate.
constexpr std::uint32_t MAX_KEY = 1u << 24;

struct Header {
    char magic[8];
    std::uint32_t format;
    std::uint32_t keyBytes;
    std::uint64_t samples;
    std::uint64_t checksum;
};
static_assert(sizeof(Header) == 32);

// FNV-1a over the key, for a file name; the file itself carries the whole key.
std::uint64_t keyHash(std::string_view key) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Makes the folder and any missing parents, private to the user as the XDG rules ask.
bool makeFolders(const std::string& folder) {
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st{};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string SoundCache::pathFor(const std::string& key) const {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.pcm", static_cast<unsigned long long>(keyHash(key)));
    return folder_ + "/" + name;
}

std::uint64_t SoundCache::checksum(std::span<const std::int16_t> samples) {
    // Eight bytes a step, so that checking a long track costs a fraction of reading it.
    const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
    const std::size_t size = samples.size_bytes();
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ size;
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + at, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    for (; at < size; ++at) h = (h ^ bytes[at]) * 0x100000001b3ull;
    return h ^ (h >> 29);
}

std::optional<std::vector<std::int16_t>> SoundCache::load(const std::string& key) const {
    if (!enabled()) return std::nullopt;
    const int fd = ::open(pathFor(key).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<std::int16_t>> found;
    struct stat st{};
    Header h{};
    if (::fstat(fd, &st) == 0 && readAll(fd, &h, sizeof h) && std::memcmp(h.magic, MAGIC, sizeof MAGIC) == 0 && h.format == FORMAT &&
        h.keyBytes == key.size() && h.keyBytes <= MAX_KEY && h.samples <= static_cast<std::uint64_t>(st.st_size) / sizeof(std::int16_t) &&
        // The size first: a file cut short or grown is refused before anything is allocated for it.
        static_cast<std::uint64_t>(st.st_size) == sizeof h + h.keyBytes + h.samples * sizeof(std::int16_t)) {
        std::string stored(h.keyBytes, '\0');
        std::vector<std::int16_t> samples(h.samples);
        if (readAll(fd, stored.data(), stored.size()) && stored == key && readAll(fd, samples.data(), samples.size() * sizeof(std::int16_t)) &&
            checksum(samples) == h.checksum)
            found = std::move(samples);
    }
    ::close(fd);
    return found;
}

bool SoundCache::store(const std::string& key, std::span<const std::int16_t> samples) const {
    if (!enabled() || key.size() > MAX_KEY || !makeFolders(folder_)) return false;
    const std::string path = pathFor(key);
    // A name of its own for each writer, so that two games storing the same sound at once do not
    // write into one file.
    static std::atomic<unsigned> serial{0};
    const std::string temporary = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(serial++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    Header h{};
    std::memcpy(h.magic, MAGIC, sizeof MAGIC);
    h.format = FORMAT;
    h.keyBytes = static_cast<std::uint32_t>(key.size());
    h.samples = samples.size();
    h.checksum = checksum(samples);
    // No fsync: a file torn by a crash fails its checks on the next start and is simply made again.
    bool ok = writeAll(fd, &h, sizeof h) && writeAll(fd, key.data(), key.size()) && writeAll(fd, samples.data(), samples.size_bytes());
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

}  // namespace pelmo
