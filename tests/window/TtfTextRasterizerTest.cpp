#include "platform/render/ttf/TtfTextRasterizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The font path comes from the command line and ends up in a warning on stderr, repeated in
// SDL's own reason: both are escaped and cut.
TEST(TtfTextRasterizer, AFontThatCannotBeOpenedIsNamedSafelyInTheError) {
    const std::string path = "/nonexistent/\x1b]0;owned\x07" + std::string(3000, 'f') + ".ttf";
    engine::TtfTextRasterizer fonts(path);
    ASSERT_FALSE(fonts.ok());
    const std::string& e = fonts.error();
    EXPECT_EQ(e.find('\x1b'), std::string::npos) << e;
    EXPECT_EQ(e.find('\x07'), std::string::npos) << e;
    EXPECT_NE(e.find("cannot open font '/nonexistent/\\x1b]0;owned\\x07fff"), std::string::npos)
        << e;
    EXPECT_LT(e.size(), 600u) << "the 3000-byte path is cut";
}

}  // namespace
