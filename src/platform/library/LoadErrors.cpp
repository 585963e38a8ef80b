/*
 * Turns each loading problem into a finished line as it is reported, and joins the lines in that
 * order into one message.
 */
#include "platform/library/LoadErrors.h"

namespace pelmo {

// An empty path or note drops out together with its colon or brackets.
void LoadErrors::add(const SourcePlace& at, const std::string& what) {
    std::string line = at.file + ": " + (at.path.empty() ? "" : at.path + ": ") + what;
    if (!at.note.empty()) line += " (" + at.note + ")";
    lines_.push_back(std::move(line));
}

void LoadErrors::addFile(const std::string& file, const std::string& what) {
    lines_.push_back(file + ": " + what);
}

std::string LoadErrors::text(const std::string& assetDir) const {
    std::string out =
        "the library in " + assetDir + " has " + std::to_string(lines_.size()) + (lines_.size() == 1 ? " error:" : " errors:");
    for (const auto& l : lines_) out += "\n" + l;
    return out;
}

}  // namespace pelmo
