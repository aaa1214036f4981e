// SDL's RWops reader on the asset folder packed as the APK packs it (the generated assets and
// the font under fonts/), read by names relative to an empty root as on a phone, against the
// same bytes read as plain files.
#include "platform/assets/sdl/SdlAssetReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/sdl/SdlWindowedDriver.h"
#include "platform/assets/AssetStore.h"
#include "scenarios/ProcessHelpers.h"

namespace fs = std::filesystem;
using engine::AssetReader;
using engine::AssetStore;
using engine::FileAssetReader;
using engine::SdlAssetReader;

namespace {

/// The working folder for one test: SDL resolves a relative name against it, as it resolves one
/// against the APK's assets on Android.
class InFolder {
public:
    explicit InFolder(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

class SdlAssetReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The APK's asset folder: the generator's output without the launcher icons, plus the
        // font.
        packed_ = dir_.path / "apk-assets";
        fs::copy(DUOHOP_TEST_ASSETS, packed_, fs::copy_options::recursive);
        fs::remove_all(packed_ / "Icons");
        fs::remove(packed_ / ".stamp");
        fs::create_directories(packed_ / "fonts");
        fs::copy_file(engine::SdlWindowedDriver::kDefaultFont,
                      packed_ / "fonts/DejaVuSans-Bold.ttf");
        for (const auto& e : fs::recursive_directory_iterator(packed_))
            if (e.is_regular_file()) names_.push_back(fs::relative(e.path(), packed_).string());
        ASSERT_GT(names_.size(), 20u) << "the generated assets are missing";
    }

    scenario::TempDir dir_;
    fs::path packed_;
    std::vector<std::string> names_;
};

}  // namespace

TEST_F(SdlAssetReaderTest, EveryPackedFileReadsAsItsPlainBytesWholeAndInRanges) {
    const FileAssetReader files(packed_.string());
    const InFolder here(packed_);
    const SdlAssetReader rwops("");  // no root: names as SDL finds them in an APK
    for (const std::string& name : names_) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> want, got;
        std::string error;
        ASSERT_TRUE(files.read(name, want, error)) << error;
        ASSERT_TRUE(rwops.read(name, got, error)) << error;
        EXPECT_EQ(got, want);
        uint64_t size = 0;
        ASSERT_TRUE(rwops.size(name, size, error)) << error;
        EXPECT_EQ(size, want.size());
        // A head, a tail running past the end (the Ogg length reads one) and past the end.
        const struct {
            size_t maxBytes;
            uint64_t offset;
        } ranges[] = {{33, 0},
                      {64 * 1024, want.size() > 100 ? want.size() - 100 : 0},
                      {AssetReader::kWhole, want.size() + 5}};
        for (const auto& r : ranges) {
            std::vector<uint8_t> a{'x'}, b{'y'};
            ASSERT_TRUE(files.read(name, a, error, r.maxBytes, r.offset)) << error;
            ASSERT_TRUE(rwops.read(name, b, error, r.maxBytes, r.offset)) << error;
            EXPECT_EQ(b, a) << r.maxBytes << " bytes from " << r.offset;
        }
    }
    EXPECT_EQ(rwops.locate("Audio/fall.wav"), "Audio/fall.wav");
    EXPECT_EQ(SdlAssetReader("/x/y").locate("Audio/fall.wav"), "/x/y/Audio/fall.wav");
}

TEST_F(SdlAssetReaderTest, AStoreOnThePackedFolderLoadsWhatAStoreOnPlainFilesLoads) {
    const InFolder here(packed_);
    AssetStore rwops(std::make_shared<const SdlAssetReader>(""));
    AssetStore files(std::make_shared<const FileAssetReader>(packed_.string()));
    size_t loaded = 0;
    for (const std::string& name : names_) {
        SCOPED_TRACE(name);
        const fs::path p(name);
        const std::string path = (p.parent_path() / p.stem()).string();
        const std::string ext = p.extension().string();
        if (ext == ".mat") {
            const auto* a = rwops.material(path);
            const auto* b = files.material(path);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(a->shader, b->shader);
            EXPECT_EQ(a->texture, b->texture);
            EXPECT_EQ(a->emission.r, b->emission.r);
        } else if (ext == ".png") {
            const auto* a = rwops.sprite(path);
            const auto* b = files.sprite(path);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            EXPECT_GT(a->width, 0);
            EXPECT_EQ(a->width, b->width);
            EXPECT_EQ(a->height, b->height);
        } else if (ext == ".wav" || ext == ".ogg") {
            const auto* a = ext == ".wav" ? rwops.clip(path) : rwops.music(path);
            const auto* b = ext == ".wav" ? files.clip(path) : files.music(path);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            EXPECT_GT(a->seconds, 0.0f);
            EXPECT_EQ(a->seconds, b->seconds);
        } else {
            continue;
        }
        ++loaded;
    }
    EXPECT_GT(loaded, 20u);
    EXPECT_TRUE(rwops.problems().empty()) << rwops.problems().begin()->first;
}

TEST_F(SdlAssetReaderTest, AMissingNameOrAFolderIsAFailureNamingIt) {
    const SdlAssetReader reader(packed_.string());
    for (const std::string name : {"Audio/none.wav", "Audio", "fonts"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes{'x'};
        std::string error;
        EXPECT_FALSE(reader.read(name, bytes, error));
        EXPECT_NE(error.find(packed_.string() + "/" + name), std::string::npos) << error;
        uint64_t size = 0;
        error.clear();
        EXPECT_FALSE(reader.size(name, size, error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    // A store turns it into a missing asset, not a crash.
    AssetStore store(std::make_shared<const SdlAssetReader>(packed_.string()));
    EXPECT_EQ(store.sprite("Textures/none"), nullptr);
    EXPECT_EQ(store.clip("Audio/none"), nullptr);
    EXPECT_EQ(store.missing().size(), 2u);
}
