/*
 * Writes a scratch file, reads it back through readFile and compares the bytes, then deletes it to
 * see the error for a missing file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/FileText.h"

namespace pelmo {
namespace {

TEST(FileText, ReadsEveryByteAndSaysWhyAFileCannotBeRead) {
    const std::string path = (std::filesystem::temp_directory_path() / ("pelmo-filetext-" + std::to_string(::getpid()))).string();
    // The length must be given, or the string would end at the NUL.
    const std::string bytes("a\0b\r\n\xff", 6);  // binary: no newline translation, no stop at NUL
    for (const std::string& text : {bytes, std::string()}) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before readFile runs.
        std::ofstream(path, std::ios::binary) << text;
        Result<std::string> read = readFile(path);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read.value(), text);
    }
    std::remove(path.c_str());
    Result<std::string> missing = readFile(path);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace pelmo
