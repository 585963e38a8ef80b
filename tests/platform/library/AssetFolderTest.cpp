#include "platform/library/AssetFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

void touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
}

// An installed program finds the assets by the path from its folder; a program in a build tree by
// the link beside it; the installed place wins when both exist, and without either both are named.
TEST(AssetFolder, FoundBesideTheProgram) {
    test::TempDir root;
    const std::string games = root.file("usr/games");
    fs::create_directories(games);
    const std::string rel = "../share/games/pelmo";

    auto none = AssetFolder::find(games, rel);
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().find("neither " + root.file("usr/share/games/pelmo") + " nor " + games + "/assets is a folder"),
              std::string::npos)
        << none.error();
    EXPECT_NE(none.error().find("--assets DIR"), std::string::npos) << none.error();

    const std::string source = root.file("source/assets");
    fs::create_directories(source);
    fs::create_directory_symlink(source, games + "/" + AssetFolder::BUILD_TREE_LINK);
    auto inBuildTree = AssetFolder::find(games, rel);
    ASSERT_TRUE(inBuildTree) << inBuildTree.error();
    EXPECT_EQ(inBuildTree.value(), games + "/assets");

    fs::create_directories(root.file("usr/share/games/pelmo"));
    auto installed = AssetFolder::find(games, rel);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(installed.value(), root.file("usr/share/games/pelmo")) << "a clean path, without ..";

    EXPECT_FALSE(AssetFolder::find("", rel));
}

// An installed folder lists its files; one that lacks some of them is named with the first few it
// lacks and how many more, before the game tries to load it.
TEST(AssetFolder, IncompleteInstallIsNamed) {
    test::TempDir dir;
    EXPECT_NE(AssetFolder::problem(dir.file("nowhere")).find(dir.file("nowhere") + " is not a folder"), std::string::npos);
    EXPECT_EQ(AssetFolder::problem(dir.path()), "") << "a folder without a manifest is taken as it is";

    std::ofstream manifest(dir.file(AssetFolder::MANIFEST));
    manifest << "# the files\n";
    for (int i = 0; i < 8; ++i) manifest << "pictures/p" << i << ".svg\n";
    manifest << "library/app.json\n../outside.txt\n/etc/passwd\n\n";
    manifest.close();
    for (int i = 0; i < 8; ++i) touch(dir.file("pictures/p" + std::to_string(i) + ".svg"));
    touch(dir.file("library/app.json"));
    EXPECT_EQ(AssetFolder::problem(dir.path()), "") << "paths that leave the folder are not asked after";

    fs::remove(dir.file("library/app.json"));
    for (int i : {1, 2, 3, 5, 6, 7}) fs::remove(dir.file("pictures/p" + std::to_string(i) + ".svg"));
    const std::string why = AssetFolder::problem(dir.path());
    EXPECT_NE(why.find("the asset folder " + dir.path() +
                       " is incomplete: 7 of its 9 files are missing (pictures/p1.svg, pictures/p2.svg, "
                       "pictures/p3.svg, pictures/p5.svg, pictures/p6.svg, and 2 more)"),
              std::string::npos)
        << why;

    // A folder in the place of a file is as missing as no file.
    fs::remove(dir.file("pictures/p0.svg"));
    fs::create_directory(dir.file("pictures/p0.svg"));
    EXPECT_NE(AssetFolder::problem(dir.path()).find("8 of its 9 files are missing (pictures/p0.svg,"), std::string::npos);
}

}  // namespace
}  // namespace pelmo
