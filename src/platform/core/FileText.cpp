/*
 * Reads a file whole through a binary stream, so line endings stay as stored.
 */
#include "platform/core/FileText.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pelmo {

Result<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // errno is read at once, before another call can change it.
    if (!in) return Result<std::string>::failure(std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace pelmo
