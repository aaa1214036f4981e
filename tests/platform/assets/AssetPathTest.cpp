/*
 * Checks the order in which the asset folder is chosen: the installed layout relative to the
 * executable, then a folder beside the executable, then the path compiled in. Each test creates
 * just the folders its case needs under a temporary root.
 */
#include "platform/assets/AssetPath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace engine {
namespace {

namespace fs = std::filesystem;

class AssetPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders; the removal below clears what an earlier process with the same id may have
        // left.
        root_ = fs::temp_directory_path() / ("duohop-assetpath-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string find() const {
        return defaultAssetsDir((root_ / "bin").string(), "../share/duohop/assets",
                                "/built/assets");
    }
    fs::path root_;
};

TEST_F(AssetPathTest, AnInstalledGameReadsTheAssetsBesideItself) {
    fs::create_directories(root_ / "share/duohop/assets");
    fs::create_directories(root_ / "bin/assets");  // the install layout wins
    // The strings must match exactly, so the "bin/.." part of the joined path has to be resolved
    // away.
    EXPECT_EQ(find(), (root_ / "share/duohop/assets").string());
}

TEST_F(AssetPathTest, ABuildReadsItsOwnAssetsFolder) {
    fs::create_directories(root_ / "bin/assets");
    EXPECT_EQ(find(), (root_ / "bin/assets").string());
}

TEST_F(AssetPathTest, WithNeitherTheCompiledInFolderIsUsed) {
    // The last choice is returned as it stands, with no folder made for it here.
    EXPECT_EQ(find(), "/built/assets");
    EXPECT_EQ(defaultAssetsDir("", "../share/duohop/assets", "/built/assets"), "/built/assets");
}

TEST(AssetPath, TheRunningExecutableHasAFolder) {
    const std::string dir = executableDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(fs::is_directory(dir));
}

}  // namespace
}  // namespace engine
