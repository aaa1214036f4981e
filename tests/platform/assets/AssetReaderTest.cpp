// Plain-file asset reads: whole files, heads and tails, and the errors that name the file.
#include "platform/assets/AssetReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/assets/AssetStore.h"

namespace fs = std::filesystem;
using engine::AssetReader;
using engine::FileAssetReader;

namespace {

// Gives each test a fresh folder holding a ten-byte clip, an empty file, and a folder whose name
// looks like a file's.
class FileAssetReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart; the removal clears
        // what an earlier process with the same id may have left.
        root_ = fs::temp_directory_path() / ("duohop-reader-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Audio");
        std::ofstream(root_ / "Audio/clip.bin", std::ios::binary) << std::string("0123456789");
        // The unnamed stream is destroyed at the end of the statement, which leaves a closed file
        // of zero bytes.
        std::ofstream(root_ / "empty.bin", std::ios::binary);
        fs::create_directories(root_ / "folder.bin");
    }
    void TearDown() override { fs::remove_all(root_); }
    static std::string text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

    fs::path root_;
};

}  // namespace

TEST_F(FileAssetReaderTest, ReadsWholeFilesHeadsAndTails) {
    const FileAssetReader reader(root_.string());
    struct Case {
        const char* name;
        size_t maxBytes;
        uint64_t offset;
        std::string want;
    };
    const Case cases[] = {
        {"Audio/clip.bin", AssetReader::kWhole, 0, "0123456789"},
        {"Audio/clip.bin", 4, 0, "0123"},
        {"Audio/clip.bin", 3, 8, "89"},  // fewer where the file ends
        {"Audio/clip.bin", AssetReader::kWhole, 10, ""},
        {"Audio/clip.bin", AssetReader::kWhole, 99, ""},
        {"empty.bin", AssetReader::kWhole, 0, ""},
    };
    for (const Case& c : cases) {
        // The buffer starts with a stray byte, so a read that appended, or left the buffer alone
        // when there was nothing to read, would fail the comparison.
        std::vector<uint8_t> bytes{'x'};
        std::string error;
        // Reading at or past the end is a success with no bytes: offsets 10 and 99 in a ten-byte
        // file both give an empty result.
        ASSERT_TRUE(reader.read(c.name, bytes, error, c.maxBytes, c.offset)) << error;
        EXPECT_EQ(text(bytes), c.want) << c.name << " from " << c.offset;
    }
    uint64_t size = 0;
    std::string error;
    ASSERT_TRUE(reader.size("Audio/clip.bin", size, error)) << error;
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(reader.locate("Audio/clip.bin"), root_.string() + "/Audio/clip.bin");
    EXPECT_EQ(reader.root(), root_.string());
}

TEST_F(FileAssetReaderTest, AMissingFileOrAFolderIsAnErrorNamingIt) {
    const FileAssetReader reader(root_.string());
    const std::pair<const char*, std::string> cases[] = {
        {"Audio/none.bin", "no such file " + root_.string() + "/Audio/none.bin"},
        {"folder.bin", root_.string() + "/folder.bin: it is a folder, not a regular file"},
    };
    for (const auto& [name, message] : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(reader.read(name, bytes, error));
        EXPECT_EQ(error, message);
        uint64_t size = 0;
        // Cleared so that the message left by read cannot satisfy the check on size.
        error.clear();
        // Both calls must refuse the name with the same words, full path included.
        EXPECT_FALSE(reader.size(name, size, error));
        EXPECT_EQ(error, message);
    }
}

TEST_F(FileAssetReaderTest, TheStoreReadsOnlyThroughItsReader) {
    // A reader that serves one sprite from memory: no file exists anywhere.
    class MemoryReader final : public AssetReader {
    public:
        bool read(const std::string& name, std::vector<uint8_t>& bytes, std::string& error,
                  size_t maxBytes, uint64_t offset) const override {
            if (name != "Sprites/dot.png") {
                error = "not packed: " + name;
                return false;
            }
            const std::vector<uint8_t>& all = png_;
            // The offset is clamped to the size first, so the subtraction on the next line cannot
            // wrap around; an offset past the end yields zero bytes.
            const size_t from = std::min<size_t>(offset, all.size());
            const size_t n = std::min(all.size() - from, maxBytes);
            bytes.assign(all.begin() + from, all.begin() + from + n);
            // Counted after the name check, so refused names do not show up in the total. The
            // counter is mutable because read is const.
            ++reads;
            return true;
        }
        bool size(const std::string&, uint64_t& bytes, std::string&) const override {
            bytes = png_.size();
            return true;
        }
        std::string locate(const std::string& name) const override { return "packed:" + name; }
        const std::string& root() const override { return root_; }
        mutable int reads = 0;

    private:
        // Signature and IHDR of a 3 × 2 RGBA image, with its checksum.
        std::vector<uint8_t> png_{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0,    0,
                                  13,   'I', 'H', 'D', 'R',  0,    0,    0,    3,    0,    0,
                                  0,    2,   8,   6,   0,    0,    0,    0x9d, 0x74, 0x66, 0x1a};
        std::string root_;
    };
    // The test keeps its own shared pointer, which lets it look at the counter after the store has
    // been given the reader.
    auto reader = std::make_shared<MemoryReader>();
    engine::AssetStore store(reader);
    const engine::Sprite* dot = store.sprite("Sprites/dot");
    ASSERT_NE(dot, nullptr) << store.problems().begin()->second;
    // The size comes from the bytes in memory: the IHDR fields hold 3 and 2.
    EXPECT_EQ(dot->width, 3);
    EXPECT_EQ(dot->height, 2);
    EXPECT_EQ(dot->file, "Sprites/dot.png");
    EXPECT_EQ(store.material("Materials/none"), nullptr);
    // The reader's own error text is kept as the problem, and it shows that the store added the
    // .mat extension before asking.
    EXPECT_EQ(store.problems().at("Materials/none"), "not packed: Materials/none.mat");
    // One read served the sprite, and the refused material does not count. A second successful
    // read of the sprite would raise this to 2.
    EXPECT_EQ(reader->reads, 1);
}
