#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"

namespace pelmo::test {

// A small tmpfs of its own, where the disk can really be filled; skipped where mounting is refused.
class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes) {
        std::string opts = "size=" + std::to_string(bytes);
        mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, opts.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& path() const { return dir_.path(); }
    // Fills what is left with one file, keeping about `spare` bytes free; without a spare, until a
    // write is refused.
    void fill(std::size_t spare = 0) {
        std::ofstream out(dir_.path() + "/filler", std::ios::binary);
        std::string block(4096, 'f');
        std::error_code ec;
        for (;;) {
            auto space = std::filesystem::space(dir_.path(), ec);
            if (ec || (spare > 0 && space.available <= spare + block.size())) break;
            if (!out.write(block.data(), static_cast<std::streamsize>(block.size())).flush()) break;
        }
    }
    void freeSpace() { std::filesystem::remove(dir_.path() + "/filler"); }

private:
    TempDir dir_;
    bool mounted_ = false;
};

}  // namespace pelmo::test
