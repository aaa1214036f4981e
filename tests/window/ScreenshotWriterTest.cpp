// The screenshot PNG: what a decoder reads back is exactly the frame's colours, opaque, for
// frames that are taller than one band of rows, narrow, or a single pixel; a frame fed a
// band at a time gives the same file as the whole frame; a bad target is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/app/sdl/ScreenshotWriter.h"
#include "platform/render/gl/StbImage.h"

#include "scenarios/ProcessHelpers.h"

namespace {

using namespace engine;

/// A frame with edges, gradients, flat areas and translucent alpha in every row.
std::vector<uint8_t> testFrame(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[static_cast<size_t>((y * w + x) * 4)];
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(x < w / 2 ? 40 : 250 - y);
            p[2] = static_cast<uint8_t>((x * y) ^ 0x5a);
            p[3] = static_cast<uint8_t>(x * 31);
        }
    return px;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ScreenshotWriterTest, DecodesToTheFramesColoursOpaque) {
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{1, 1}, Case{3, 2}, Case{1, 97}, Case{173, 65}, Case{540, 96}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        scenario::TempDir dir;
        const std::string path = dir.file("shot.png");
        const std::vector<uint8_t> frame = testFrame(c.w, c.h);
        std::string error;
        ASSERT_TRUE(writeScreenshotPng(path, c.w, c.h, frame, error)) << error;
        int w = 0, h = 0, n = 0;
        stbi_uc* back = stbi_load(path.c_str(), &w, &h, &n, 4);
        ASSERT_NE(back, nullptr) << stbi_failure_reason();
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        int wrong = 0;
        for (size_t i = 0; i < frame.size(); i += 4)
            wrong += back[i] != frame[i] || back[i + 1] != frame[i + 1] ||
                     back[i + 2] != frame[i + 2] || back[i + 3] != 255;
        stbi_image_free(back);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ScreenshotWriterTest, ReadsTheFrameABandAtATimeTopFirst) {
    constexpr int kW = 64, kH = 150;  // several bands, the last one short
    const std::vector<uint8_t> frame = testFrame(kW, kH);
    scenario::TempDir dir;
    std::string error;
    ASSERT_TRUE(writeScreenshotPng(dir.file("whole.png"), kW, kH, frame, error)) << error;
    std::vector<int> asked;
    int covered = 0;
    const ScreenshotRows rows = [&](int top, int count, uint8_t* out) {
        asked.push_back(top);
        covered += count;
        std::copy_n(frame.begin() + top * kW * 4, count * kW * 4, out);
    };
    ASSERT_TRUE(writeScreenshotPng(dir.file("bands.png"), kW, kH, rows, error)) << error;
    EXPECT_GT(asked.size(), 1u);
    EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end()));
    EXPECT_EQ(covered, kH);
    EXPECT_EQ(readFile(dir.file("bands.png")), readFile(dir.file("whole.png")));
}

TEST(ScreenshotWriterTest, RefusesNoFrameAndAMissingFolder) {
    scenario::TempDir dir;
    std::string error;
    EXPECT_FALSE(writeScreenshotPng(dir.file("a.png"), 0, 10, std::vector<uint8_t>{}, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(writeScreenshotPng(dir.file("a.png"), 4, 4, std::vector<uint8_t>(15), error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(writeScreenshotPng(dir.file("no/such/folder.png"), 2, 2, testFrame(2, 2), error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
