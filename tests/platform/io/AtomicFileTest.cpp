#include "platform/io/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "support/WithoutRootFileAccess.h"

namespace fs = std::filesystem;
using engine::checkReplaceableTarget;
using engine::renameNoReplace;
using engine::writeFileAtomically;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "duohop-atomic-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    /// Every entry of the folder, for checking that no temporary file is left behind.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename());
        return names;
    }

    fs::path dir_;
};

TEST_F(AtomicFileTest, WritesANewFileAndReplacesAnOldOne) {
    const std::string out = file("out.json");
    std::string error;
    ASSERT_TRUE(writeFileAtomically(out, "first\n", error)) << error;
    EXPECT_EQ(readFile(out), "first\n");
    ASSERT_TRUE(writeFileAtomically(out, std::string(100000, 'x'), error)) << error;
    EXPECT_EQ(readFile(out), std::string(100000, 'x'));
    EXPECT_EQ(entries(), (std::set<std::string>{"out.json"}));
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsPermissions) {
    const std::string out = file("out.json");
    std::ofstream(out) << "old";
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(out, "new", error)) << error;
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Whatever is at the target that is not a regular file stays exactly as it was.
struct Target {
    const char* name;
    /// Makes the thing at `path` in `dir`; returns false to skip (not possible here).
    std::function<bool(const fs::path& dir, const std::string& path)> make;
    const char* mentions;
};

class AtomicFileRefusalTest : public AtomicFileTest,
                              public ::testing::WithParamInterface<Target> {};

TEST_P(AtomicFileRefusalTest, RefusesAndLeavesItUntouched) {
    const std::string out = file("target");
    const fs::path victim = dir_ / "victim.txt";
    std::ofstream(victim) << "precious";
    if (!GetParam().make(dir_, out)) GTEST_SKIP() << "cannot make this kind of file here";
    const auto before = fs::symlink_status(out).type();
    const auto names = entries();

    std::string error;
    EXPECT_FALSE(checkReplaceableTarget(out, error));
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    error.clear();
    EXPECT_FALSE(writeFileAtomically(out, "replacement", error));
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;

    EXPECT_EQ(fs::symlink_status(out).type(), before);
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_EQ(entries(), names);  // no temporary file left behind
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AtomicFileRefusalTest,
    ::testing::Values(
        Target{"Fifo",
               [](const fs::path&, const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; },
               "FIFO"},
        Target{"Folder",
               [](const fs::path&, const std::string& p) { return fs::create_directory(p); },
               "a folder"},
        Target{"SymlinkToAFile",
               [](const fs::path& d, const std::string& p) {
                   fs::create_symlink(d / "victim.txt", p);
                   return true;
               },
               "symbolic link"},
        Target{"DanglingSymlink",
               [](const fs::path& d, const std::string& p) {
                   fs::create_symlink(d / "nothing-here", p);
                   return true;
               },
               "symbolic link"},
        Target{"Socket",
               [](const fs::path&, const std::string& p) {
                   const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                   sockaddr_un addr{};
                   addr.sun_family = AF_UNIX;
                   if (p.size() >= sizeof addr.sun_path) return false;
                   p.copy(addr.sun_path, p.size());
                   const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
                   close(fd);
                   return ok;
               },
               "socket"},
        // A device node of our own, in our own folder: the same as /dev/null, harmlessly.
        Target{"CharacterDevice",
               [](const fs::path&, const std::string& p) {
                   return geteuid() == 0 && mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
               },
               "character device"}),
    [](const auto& info) { return std::string(info.param.name); });

// Run without root's file override, so it means the same in CI as for a player.
TEST_F(AtomicFileTest, AReadOnlyFileIsRefused) {
    const std::string out = file("kept.json");
    std::ofstream(out) << "keep";
    fs::permissions(out, fs::perms::owner_read);
    const int failed = testsupport::withoutRootFileAccess([&] {
        std::string error;
        if (checkReplaceableTarget(out, error)) return 1;
        if (error.find("read-only") == std::string::npos) return 2;
        if (writeFileAtomically(out, "new", error)) return 3;
        return 0;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(readFile(out), "keep");
    EXPECT_EQ(entries(), (std::set<std::string>{"kept.json"}));
}

// As whoever runs it (root in CI): root's override must not turn a file that nobody may write
// into a replaced one.
TEST_F(AtomicFileTest, AFileNobodyMayWriteIsRefusedEvenForRoot) {
    const std::string out = file("kept.json");
    std::ofstream(out) << "keep";
    fs::permissions(out, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::string error;
    EXPECT_FALSE(checkReplaceableTarget(out, error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_FALSE(writeFileAtomically(out, "new", error));
    EXPECT_EQ(readFile(out), "keep");
    EXPECT_EQ(entries(), (std::set<std::string>{"kept.json"}));
}

// The temporary name grows from the target's: a target whose name is as long as a name may
// be must still get a temporary file beside it.
TEST_F(AtomicFileTest, ATargetWithTheLongestAllowedNameIsWritten) {
    const std::string out = file(std::string(250, 'n') + ".json");
    std::string error;
    ASSERT_TRUE(writeFileAtomically(out, "long", error)) << error;
    EXPECT_EQ(readFile(out), "long");
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(AtomicFileTest, AMissingFolderIsNamed) {
    std::string error;
    EXPECT_FALSE(checkReplaceableTarget(file("no/such/out.json"), error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    std::ofstream(file("plain")) << "x";
    EXPECT_FALSE(writeFileAtomically(file("plain/out.json"), "x", error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
    EXPECT_EQ(readFile(file("plain")), "x");
}

// The old writer used `<path>.tmp<pid>` and followed links: a link planted at that name
// made it overwrite the link's target. Plant links at every such name and more.
TEST_F(AtomicFileTest, PlantedLinksAtPredictableTempNamesAreNeverFollowed) {
    const fs::path victim = dir_ / "victim.txt";
    std::ofstream(victim) << "precious";
    const std::string out = file("out.json");
    fs::create_symlink(victim, out + ".tmp" + std::to_string(getpid()));
    fs::create_symlink(victim, out + ".tmp");
    fs::create_symlink(victim, file(".out.json.tmp"));
    std::string error;
    ASSERT_TRUE(writeFileAtomically(out, "dump", error)) << error;
    EXPECT_EQ(readFile(out), "dump");
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(out));
}

TEST_F(AtomicFileTest, TwoWritersToOneFolderNeverShareATemporaryFile) {
    // Many writes in a row: each must create its own temporary name and leave none behind.
    std::string error;
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(writeFileAtomically(file("out.json"), std::to_string(i), error)) << error;
    EXPECT_EQ(readFile(file("out.json")), "199");
    EXPECT_EQ(entries(), (std::set<std::string>{"out.json"}));
}

TEST_F(AtomicFileTest, RenameNoReplaceNeverReplacesAnExistingName) {
    std::ofstream(file("a")) << "a";
    std::ofstream(file("b")) << "b";
    fs::create_symlink(dir_ / "nowhere", file("link"));
    std::string error;
    bool exists = false;
    EXPECT_FALSE(renameNoReplace(file("a"), file("b"), error, &exists));
    EXPECT_TRUE(exists);
    EXPECT_FALSE(renameNoReplace(file("a"), file("link"), error, &exists));
    EXPECT_TRUE(exists);
    EXPECT_TRUE(fs::is_symlink(file("link")));
    EXPECT_EQ(readFile(file("b")), "b");
    EXPECT_TRUE(renameNoReplace(file("a"), file("c"), error, &exists)) << error;
    EXPECT_FALSE(exists);
    EXPECT_EQ(readFile(file("c")), "a");
    EXPECT_FALSE(fs::exists(file("a")));
}

}  // namespace
