#pragma once

#include <string>
#include <vector>

#include "platform/library/SourcePlace.h"

namespace pelmo {

// Every problem found while loading a library, each as "file: place: what is wrong", so that one
// run shows the artist all of them.
class LoadErrors {
public:
    void add(const SourcePlace& at, const std::string& what);
    // A problem of a whole file or folder, with no place inside it.
    void addFile(const std::string& file, const std::string& what);

    bool empty() const { return lines_.empty(); }
    // A one-line summary naming `assetDir`, then every error on its own line.
    std::string text(const std::string& assetDir) const;

private:
    std::vector<std::string> lines_;
};

}  // namespace pelmo
