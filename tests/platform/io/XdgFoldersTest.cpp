// The cache folder follows the XDG rules as the preference file does: an absolute
// XDG_CACHE_HOME wins, an empty or relative one is ignored for HOME's .cache, and with
// neither nothing is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/io/XdgFolders.h"
#include "support/ScopedEnv.h"

namespace {

TEST(XdgFoldersTest, TheCacheFolderFollowsTheBaseDirectoryRules) {
    struct Case {
        std::optional<std::string> xdg, home;
        std::string folder;
    };
    const Case cases[] = {
        {"/cache/xdg", "/home/player", "/cache/xdg/duohop"},
        {std::nullopt, "/home/player", "/home/player/.cache/duohop"},
        {"", "/home/player", "/home/player/.cache/duohop"},
        {"relative/dir", "/home/player", "/home/player/.cache/duohop"},
        {"/cache/xdg", std::nullopt, "/cache/xdg/duohop"},
        {std::nullopt, "", ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)") + " / " + c.home.value_or("(unset)"));
        testsupport::ScopedEnv xdg("XDG_CACHE_HOME", c.xdg.value_or(""));
        testsupport::ScopedEnv home("HOME", c.home.value_or(""));
        if (!c.xdg) unsetenv("XDG_CACHE_HOME");
        if (!c.home) unsetenv("HOME");
        EXPECT_EQ(engine::defaultCacheFolder(), c.folder);
    }
}

}  // namespace
