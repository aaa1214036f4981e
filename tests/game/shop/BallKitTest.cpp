// Ball kit materials loaded by path from the asset folder.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "game/persistence/SharedPreferences.h"
#include "game/shop/BallKit.h"
#include "platform/assets/AssetStore.h"
#include "platform/engine/Engine.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Writes a small asset folder for each test and points an engine at it, so that BallKit loads real
// files. Kits 0 and 2 have both sides, kit 1 has no files, and kit 3 has only a right-hand file
// that does not parse.
class BallKitTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep test processes running at the same time out of each
        // other's folders.
        root_ = fs::temp_directory_path() /
                ("duohop_ballkit_" + std::to_string(::getpid()) + "_" + test->name());
        // Files left by an interrupted run under the same name would otherwise mix with the new
        // ones.
        fs::remove_all(root_);
        // Each material has its own red channel, so a swapped side or id shows.
        writeMaterial("Materials/Balls/Left/left_0", 0.1f);
        writeMaterial("Materials/Balls/Right/right_0", 0.2f);
        writeMaterial("Materials/Balls/Left/left_2", 0.3f);
        writeMaterial("Materials/Balls/Right/right_2", 0.4f);
        // This file exists but holds no valid material, which is a different failure from a
        // missing file; both must give a null pointer.
        writeFile("Materials/Balls/Right/right_3.mat", "colour is not a key\n");
        engine::EngineConfig config;
        config.assetRoot = root_.string();
        engine_ = std::make_unique<engine::Engine>(std::move(config));
    }
    void TearDown() override {
        // The engine goes first, while the folder it was given as its asset root still exists.
        engine_.reset();
        fs::remove_all(root_);
    }

    void writeMaterial(const std::string& path, float red) {
        // std::to_string writes six decimals, so 0.3f is stored as 0.300000 and the tests compare
        // with EXPECT_FLOAT_EQ.
        writeFile(path + ".mat", "shader lit\ncolor " + std::to_string(red) + " 0.5 0.5 1\n");
    }
    void writeFile(const std::string& relative, const std::string& text) {
        const fs::path file = root_ / relative;
        // An ofstream does not create folders, so the parents have to exist before the file is
        // opened.
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the engine starts.
        std::ofstream(file) << text;
    }

    fs::path root_;
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(BallKitTest, LoadsEachSidesMaterialByKitId) {
    struct Case {
        const char* name;
        const engine::Material* (*get)(int);
        int id;
        float red;  // < 0: no material
    };
    const Case cases[] = {
        {"left 0", &BallKit::GetBallLeft, 0, 0.1f},
        {"right 0", &BallKit::GetBallRight, 0, 0.2f},
        {"left 2", &BallKit::GetBallLeft, 2, 0.3f},
        {"right 2", &BallKit::GetBallRight, 2, 0.4f},
        {"left 1 (missing)", &BallKit::GetBallLeft, 1, -1.0f},
        {"right 3 (not a material)", &BallKit::GetBallRight, 3, -1.0f},
        {"left -1", &BallKit::GetBallLeft, -1, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::Material* m = c.get(c.id);
        if (c.red < 0.0f) {
            EXPECT_EQ(m, nullptr);
        } else {
            ASSERT_NE(m, nullptr);
            EXPECT_FLOAT_EQ(m->color.r, c.red);
        }
    }
    EXPECT_EQ(BallKit::GetBallRight(0), BallKit::GetBallRight(0)) << "a shared asset, loaded once";
}

TEST_F(BallKitTest, CurrentKitFollowsThePreference) {
    // With no preference stored the current kit is 0. Comparing pointers works because repeated
    // loads return the same material.
    EXPECT_EQ(BallKit::GetCurrentBallLeft(), BallKit::GetBallLeft(0));
    EXPECT_EQ(BallKit::GetCurrentBallRight(), BallKit::GetBallRight(0));
    // The getters look up the preference on each call: after this write they return kit 2, red 0.3
    // on the left and 0.4 on the right, with no reload step.
    SharedPreferences::setCurrentBallKit(2);
    ASSERT_NE(BallKit::GetCurrentBallLeft(), nullptr);
    EXPECT_FLOAT_EQ(BallKit::GetCurrentBallLeft()->color.r, 0.3f);
    EXPECT_FLOAT_EQ(BallKit::GetCurrentBallRight()->color.r, 0.4f);
}

}  // namespace
}  // namespace game
