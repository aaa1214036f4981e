// The window's preference file comes from SDL; on Linux it must be the documented XDG path,
// the same file the build without SDL uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/prefs/PrefPath.h"
#include "platform/prefs/sdl/SdlPrefPath.h"
#include "scenarios/ProcessHelpers.h"

namespace {

/// Restores an environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(SdlPrefPath, IsTheDocumentedXdgPathOnLinux) {
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    const scenario::TempDir dir;  // SDL makes the folder: only ever inside this one
    const std::string homeDir = dir.file("home"), xdgDir = dir.file("xdg");
    struct Case {
        const char* what;
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string want;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", xdgDir, homeDir, xdgDir + "/duohop/prefs.db"},
        {"HOME", std::nullopt, homeDir, homeDir + "/.local/share/duohop/prefs.db"},
        {"empty XDG_DATA_HOME", std::string(), homeDir, homeDir + "/.local/share/duohop/prefs.db"},
        {"relative XDG_DATA_HOME", std::string("rel"), homeDir,
         homeDir + "/.local/share/duohop/prefs.db"},
        {"neither", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg->c_str(), 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home->c_str(), 1) : unsetenv("HOME");
        std::string error;
        const std::string path = engine::sdlPrefPath(error);
        EXPECT_EQ(path, c.want);
        EXPECT_EQ(path, engine::defaultPrefPath()) << "both builds use one file";
        EXPECT_EQ(path.empty(), !error.empty()) << error;
        // Where SDL answered, it made the folder.
        const bool sdlAnswered =
            !path.empty() && (!c.xdg || (!c.xdg->empty() && c.xdg->front() == '/'));
        if (sdlAnswered) {
            EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(path).parent_path()));
        }
    }
    EXPECT_FALSE(std::filesystem::exists("rel")) << "nothing made under the working folder";
}
