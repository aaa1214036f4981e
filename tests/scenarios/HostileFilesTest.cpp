// Every path the game opens, against every kind of entry a hostile or broken file system can
// put there. Each case plants one entry, runs the real binary under a time limit and asserts:
// no hang, nothing written outside the run's folder (a link's target stays as it was), one
// clear line, the right status, and nothing lost (a score that could not be saved is reported
// once the entry is gone). A new path the game opens gets a row in kPlaces.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ProcessHelpers.h"
#include "support/SqliteLock.h"
#include "support/WithoutRootFileAccess.h"

namespace fs = std::filesystem;

namespace scenario {
namespace {

enum class Kind {
    Fifo,
    Socket,
    Device,
    Folder,
    LinkToFile,
    LinkToFolder,
    DanglingLink,
    ReadOnly,
    Locked,
};

const char* nameOf(Kind k) {
    switch (k) {
        case Kind::Fifo:
            return "Fifo";
        case Kind::Socket:
            return "Socket";
        case Kind::Device:
            return "Device";
        case Kind::Folder:
            return "Folder";
        case Kind::LinkToFile:
            return "LinkToFile";
        case Kind::LinkToFolder:
            return "LinkToFolder";
        case Kind::DanglingLink:
            return "DanglingLink";
        case Kind::ReadOnly:
            return "ReadOnly";
        case Kind::Locked:
            return "Locked";
    }
    return "?";
}

/// The words a refusal of `k` uses.
const char* wordsOf(Kind k) {
    switch (k) {
        case Kind::Fifo:
            return "FIFO";
        case Kind::Socket:
            return "socket";
        case Kind::Device:
            return "character device";
        case Kind::Folder:
            return "folder";
        case Kind::LinkToFile:
        case Kind::LinkToFolder:
        case Kind::DanglingLink:
            return "symbolic link";
        case Kind::ReadOnly:
            return "read-only";
        case Kind::Locked:
            return "locked";
    }
    return "?";
}

bool isLink(Kind k) {
    return k == Kind::LinkToFile || k == Kind::LinkToFolder || k == Kind::DanglingLink;
}

/// One run's folder: the preference file and everything beside it, the cache, and the
/// victims a link points at (outside the game's folders, so any write there is a fault).
struct Sandbox {
    TempDir dir;
    std::string data = dir.file("data");
    std::string prefs = data + "/prefs.db";
    std::string cache = dir.file("cache");  // XDG_CACHE_HOME
    std::string programs = cache + "/duohop/programs";
    std::string assets = dir.file("assets");
    std::string victimFile = dir.file("victim.txt");
    std::string victimFolder = dir.file("victim");
    std::string dump = dir.file("out.json");
    std::string script = dir.file("go.txt");

    Sandbox() {
        fs::create_directories(data);
        fs::create_directory(victimFolder);
        std::ofstream(victimFile) << "precious";
        std::ofstream(script) << kGameOverScript;
    }
    /// The generated assets as links to each file, so one of them can be replaced.
    void linkAssets() {
        for (const auto& e : fs::recursive_directory_iterator(DUOHOP_TEST_ASSETS)) {
            const fs::path rel = fs::relative(e.path(), DUOHOP_TEST_ASSETS);
            if (e.is_directory())
                fs::create_directories(fs::path(assets) / rel);
            else
                fs::create_symlink(e.path(), fs::path(assets) / rel);
        }
    }
    bool victimsIntact() const {
        return readFile(victimFile) == "precious" && fs::is_empty(victimFolder);
    }
};

/// Plants `k` at `path`; false when this machine cannot (a device node needs root).
bool plant(Kind k, const Sandbox& box, const std::string& path, std::vector<int>& sockets) {
    std::error_code ec;
    if (k != Kind::ReadOnly && k != Kind::Locked) fs::remove_all(path, ec);
    switch (k) {
        case Kind::Fifo:
            return ::mkfifo(path.c_str(), 0600) == 0;
        case Kind::Socket: {
            sockaddr_un addr{};
            if (path.size() >= sizeof addr.sun_path) return false;
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            addr.sun_family = AF_UNIX;
            std::strcpy(addr.sun_path, path.c_str());
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
                return false;
            ::listen(fd, 1);
            sockets.push_back(fd);
            return true;
        }
        case Kind::Device:
            // Our own null device in our own folder (root only); /dev is never touched.
            return ::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        case Kind::Folder:
            return fs::create_directory(path);
        case Kind::LinkToFile:
            fs::create_symlink(box.victimFile, path);
            return true;
        case Kind::LinkToFolder:
            fs::create_symlink(box.victimFolder, path);
            return true;
        case Kind::DanglingLink:
            fs::create_symlink(box.dir.file("gone"), path);
            return true;
        case Kind::ReadOnly:
        case Kind::Locked:
            return true;  // on the real file, made by a first run
    }
    return false;
}

/// What a case must end with.
struct Outcome {
    bool applies = true;
    int status = 0;
    /// Words the one line says; empty: the run prints nothing at all.
    std::string says;
    /// A score is reported during the run: once the entry is gone it must be in the file.
    bool scoreKept = false;
    /// The planted entry is still what it was after the run (false: the game replaced it
    /// as an entry of its own cache).
    bool entryKept = true;
};

Outcome skip() {
    Outcome o;
    o.applies = false;
    return o;
}

Outcome refused(int status, Kind k) {
    Outcome o;
    o.status = status;
    o.says = wordsOf(k);
    return o;
}

struct Place {
    const char* name;
    bool window;  ///< the path is opened by the window build only
    std::function<std::string(Sandbox&)> path;
    std::function<Outcome(Kind)> expect;
};

// The preference file and the score file are SQLite files: the entry itself, and each file
// SQLite opens beside them on its own.
Outcome databaseEntry(Kind k, bool scores) {
    if (k == Kind::ReadOnly || k == Kind::Locked) {
        if (!scores) return refused(3, k);  // the named preference file cannot be used
        // The run plays on; its score waits in the queue for the next launch.
        Outcome o;
        o.status = 1;
        o.says = "queued";
        o.scoreKept = true;
        return o;
    }
    return refused(3, k);
}

Outcome sideFile(Kind k) {
    if (k == Kind::ReadOnly || k == Kind::Locked) return skip();
    return refused(3, k);
}

const Place kPlaces[] = {
    {"PrefsFile", false, [](Sandbox& b) { return b.prefs; },
     [](Kind k) { return databaseEntry(k, false); }},
    {"PrefsJournal", false, [](Sandbox& b) { return b.prefs + "-journal"; }, sideFile},
    {"PrefsWal", false, [](Sandbox& b) { return b.prefs + "-wal"; }, sideFile},
    {"ScoreFile", false, [](Sandbox& b) { return b.data + "/prefs.scores.db"; },
     [](Kind k) { return databaseEntry(k, true); }},
    {"ScoreJournal", false, [](Sandbox& b) { return b.data + "/prefs.scores.db-journal"; },
     sideFile},
    {"ScoreQueue", false, [](Sandbox& b) { return b.data + "/prefs.scores.db-queue"; },
     [](Kind k) {
         if (k == Kind::ReadOnly || k == Kind::Locked) return skip();
         // Read only if it is a regular file: the scores still go to the file.
         return refused(0, k);
     }},
    {"Dump", false, [](Sandbox& b) { return b.dump; },
     [](Kind k) {
         if (k == Kind::Locked) return skip();
         return refused(1, k);
     }},
    {"Record", false, [](Sandbox& b) { return b.dir.file("run.dhr"); },
     [](Kind k) {
         if (k == Kind::Locked) return skip();
         return refused(1, k);
     }},
    {"Replay", false, [](Sandbox& b) { return b.dir.file("given.dhr"); },
     [](Kind k) {
         if (k == Kind::ReadOnly || k == Kind::Locked) return skip();
         // A replay is the user's file: a link is followed to what it leads to.
         Outcome o = refused(2, k);
         if (k == Kind::LinkToFile) o.says = "not a replay";
         if (k == Kind::LinkToFolder) o.says = "folder";
         if (k == Kind::DanglingLink) o.says = "no such file";
         return o;
     }},
    {"Asset", false,
     [](Sandbox& b) {
         b.linkAssets();
         return b.assets + "/Audio/bonus.wav";
     },
     [](Kind k) {
         if (k == Kind::ReadOnly || k == Kind::Locked) return skip();
         // Assets are the user's: a link to a file is followed (here it leads to text, which
         // is no sound), a link to a folder or to nothing is refused by where it leads.
         Outcome o = refused(3, k);
         if (k == Kind::LinkToFile) o.says = "bonus";
         if (k == Kind::LinkToFolder) o.says = "folder";
         if (k == Kind::DanglingLink) o.says = "bonus";
         return o;
     }},
    {"Font", true, [](Sandbox& b) { return b.dir.file("font.ttf"); },
     [](Kind k) {
         if (k == Kind::ReadOnly || k == Kind::Locked) return skip();
         // The user's file: a link is followed; text instead of a font is said as such. A
         // font that cannot be used leaves the game playing without text, as before.
         Outcome o = refused(0, k);
         if (k == Kind::LinkToFile) o.says = "not a TrueType";
         if (k == Kind::LinkToFolder) o.says = "folder";
         if (k == Kind::DanglingLink) o.says = "font";
         return o;
     }},
    {"ProgramFile", true, [](Sandbox& b) { return b.programs + "/lit.bin"; },
     [](Kind k) {
         if (k == Kind::ReadOnly || k == Kind::Locked) return skip();
         // Skipped, compiled, and the rebuilt file renamed over the entry (a folder stays).
         Outcome o = refused(0, k);
         o.entryKept = k == Kind::Folder;
         return o;
     }},
    {"ProgramFolder", true, [](Sandbox& b) { return b.programs; },
     [](Kind k) {
         if (k == Kind::ReadOnly || k == Kind::Locked) return skip();
         Outcome o = refused(0, k);
         if (k == Kind::Folder) o.says.clear();  // a folder is what it should be
         if (!isLink(k) && k != Kind::Folder) o.says = "not a folder";
         return o;
     }},
    {"GameCacheFolder", true, [](Sandbox& b) { return b.cache + "/duohop"; },
     [](Kind k) {
         if (k == Kind::ReadOnly || k == Kind::Locked) return skip();
         Outcome o = refused(0, k);
         if (k == Kind::Folder) o.says.clear();
         if (!isLink(k) && k != Kind::Folder) o.says = "not a folder";
         return o;
     }},
};

constexpr Kind kKinds[] = {Kind::Fifo,         Kind::Socket,     Kind::Device,
                           Kind::Folder,       Kind::LinkToFile, Kind::LinkToFolder,
                           Kind::DanglingLink, Kind::ReadOnly,   Kind::Locked};

/// Runs the binary with `env` under a time limit; status 124 is a hang.
ProcessResult runLimited(const std::string& env, const std::string& args) {
    return runCommand("env " + env + " timeout -k 5 60 '" + DUOHOP_BINARY + "' " + args +
                      " 2>&1 </dev/null");
}

struct Case {
    const Place* place;
    Kind kind;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.place->name) + "_" + nameOf(info.param.kind);
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Place& p : kPlaces)
        for (Kind k : kKinds)
            if (p.expect(k).applies) cases.push_back({&p, k});
    return cases;
}

class HostileFiles : public ::testing::TestWithParam<Case> {};

TEST_P(HostileFiles, NoHangNoWriteOutsideOneLineTheRightStatusNothingLost) {
    const Place& place = *GetParam().place;
    const Kind kind = GetParam().kind;
    const Outcome expected = place.expect(kind);
    if (place.window && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display for the window";

    Sandbox box;
    std::string env = "HOME='" + box.dir.file("home") + "' XDG_CACHE_HOME='" + box.cache +
                      "' XDG_DATA_HOME='" + box.dir.file("xdg-data") + "' SDL_AUDIODRIVER=dummy";
    // As for the window tests: under the sanitizers, Mesa and SDL's D-Bus connection leave a
    // few allocations behind at exit in libraries unloaded before the leak check, which would
    // turn the window's exit status into the leak checker's. Memory errors are still caught.
    if (place.window) env += " LSAN_OPTIONS=detect_leaks=0";
    const std::string path = place.path(box);
    fs::create_directories(fs::path(path).parent_path());
    std::string args;
    if (place.window) {
        args = "--frames 3 --prefs '" + box.prefs + "'";
        if (place.name == std::string("Font")) args += " --font '" + path + "'";
    } else {
        args = "--headless --seconds " + std::string(kGameOverSeconds) + " --script '" +
               box.script + "' --prefs '" + box.prefs + "'";
        if (place.name == std::string("Dump")) args += " --dump '" + box.dump + "'";
        if (place.name == std::string("Record")) args += " --record '" + path + "'";
        if (expected.scoreKept) args += " --dump '" + box.dump + "'";
        if (place.name == std::string("Replay"))
            args = "--headless --replay '" + path + "' --prefs '" + box.prefs + "'";
        if (place.name == std::string("Asset")) args += " --assets '" + box.assets + "'";
    }
    // Read-only and locked entries are the real files, made by a first run.
    if (kind == Kind::ReadOnly || kind == Kind::Locked) {
        const auto first =
            runLimited(env, "--headless --seconds 0.2 --prefs '" + box.prefs + "'" +
                                (place.name == std::string("Dump")     ? " --dump '" + path + "'"
                                 : place.name == std::string("Record") ? " --record '" + path + "'"
                                                                       : std::string()));
        ASSERT_EQ(first.status, 0) << first.out;
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
    }
    std::vector<int> sockets;
    if (!plant(kind, box, path, sockets)) GTEST_SKIP() << "cannot make this kind of entry here";
    if (kind == Kind::ReadOnly)
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    const auto before = fs::symlink_status(path).type();

    ProcessResult r;
    {
        std::unique_ptr<testsupport::SqliteLock> lock;
        if (kind == Kind::Locked) {
            lock = std::make_unique<testsupport::SqliteLock>(path);
            ASSERT_TRUE(lock->locked());
        }
        if (kind == Kind::ReadOnly) {
            // As a player meets it: root's override of file permissions dropped.
            const std::string result = box.dir.file("result");
            const int ran = testsupport::withoutRootFileAccess([&] {
                const ProcessResult child = runLimited(env, args);
                std::ofstream(result) << child.status << "\n" << child.out;
                return 0;
            });
            ASSERT_EQ(ran, 0);
            const std::string text = readFile(result);
            r.status = std::atoi(text.c_str());
            r.out = text.substr(text.find('\n') + 1);
        } else {
            r = runLimited(env, args);
        }
    }
    for (int fd : sockets) ::close(fd);

    EXPECT_NE(r.status, 124) << "hung: " << r.out;
    EXPECT_EQ(r.status, expected.status) << r.out;
    if (expected.says.empty()) {
        EXPECT_EQ(r.out, "");
    } else {
        EXPECT_EQ(lineCount(r.out), 1u) << r.out;
        EXPECT_NE(r.out.find(expected.says), std::string::npos) << r.out;
    }
    EXPECT_TRUE(box.victimsIntact()) << "a write went through a link";
    if (expected.entryKept)
        EXPECT_EQ(fs::symlink_status(path).type(), before) << "the entry was replaced";
    else
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << "not rebuilt in its place";

    if (expected.scoreKept) {
        // The window would have shown it all along: the dump has the notice's text.
        EXPECT_NE(readFile(box.dump).find("Scores could not be saved: "), std::string::npos)
            << readFile(box.dump);
        // The entry is put right; the next launch reports the score that waited.
        if (kind == Kind::ReadOnly) fs::permissions(path, fs::perms::owner_all);
        const std::string later = box.dir.file("later.json");
        const auto next = runLimited(
            env, "--headless --seconds 0.2 --prefs '" + box.prefs + "' --dump '" + later + "'");
        EXPECT_EQ(next.status, 0) << next.out;
        std::string json = readFile(later);
        json.erase(std::remove_if(json.begin(), json.end(),
                                  [](unsigned char c) { return std::isspace(c) != 0; }),
                   json.end());
        EXPECT_NE(json.find("\"reports\":[{"), std::string::npos) << json;
        EXPECT_EQ(json.find("\"saved\":false"), std::string::npos) << json;
        EXPECT_FALSE(fs::exists(path + "-queue")) << "the queue outlived its scores";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFiles, ::testing::ValuesIn(allCases()), caseName);

// A real full disk: a 512 KiB tmpfs in a mount namespace of the test's own (root only; the
// mount vanishes with the namespace), filled to a few KiB of free space before a game over.
// The score cannot go into its file (a journal and pages need more), so it waits in the
// queue; once the space is freed the next launch has it in the file. With less room than the
// queue's one page needs the score is lost, and the run says so (status 1).
TEST(FullDisk, AScoreThatCannotBeSavedIsReportedOnceSpaceIsFreed) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    for (const int freeKiB : {0, 4, 8, 12, 16, 32}) {
        SCOPED_TRACE(std::to_string(freeKiB) + " KiB free");
        TempDir dir;
        const std::string mnt = dir.file("disk");
        fs::create_directory(mnt);
        std::ofstream(dir.file("go.txt")) << kGameOverScript;
        const std::string game = std::string("'") + DUOHOP_BINARY + "'";
        const std::string prefs = mnt + "/prefs.db";
        const std::string steps =
            "set -u; mount -t tmpfs -o size=512k duohop-test '" + mnt + "' || exit 77; " + game +
            " --headless --seconds 0.1 --prefs '" + prefs + "' || exit 78; " +
            "dd if=/dev/zero of='" + mnt + "/fill' bs=1024 2>/dev/null; " + "truncate -s -" +
            std::to_string(freeKiB) + "K '" + mnt + "/fill'; " + game + " --headless --seconds " +
            kGameOverSeconds + " --script '" + dir.file("go.txt") + "' --prefs '" + prefs +
            "' > '" + dir.file("full.log") + "' 2>&1; echo \\$? > '" + dir.file("full.status") +
            "'; rm -f '" + mnt + "/fill'; " + game + " --headless --seconds 0.1 --prefs '" + prefs +
            "' --dump '" + dir.file("after.json") + "' > '" + dir.file("after.log") + "' 2>&1";
        const std::string cmd = "unshare --mount --propagation private sh -c \"" + steps + "\"";
        const int raw = std::system(cmd.c_str());
        const int code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (code == 77 || code == 1 || code == 127)
            GTEST_SKIP() << "no private tmpfs here (" << code << ")";
        ASSERT_EQ(code, 0) << readFile(dir.file("after.log"));
        const std::string full = readFile(dir.file("full.log"));
        const std::string status = readFile(dir.file("full.status"));
        EXPECT_TRUE(status == "0\n" || status == "1\n") << status << full;
        if (status == "1\n") {
            EXPECT_NE(full.find("disk full"), std::string::npos) << full;
        }
        if (full.find("score(s)") != std::string::npos &&
            full.find("are lost") != std::string::npos) {
            EXPECT_LE(freeKiB, 4) << "lost with room for the queue: " << full;
            EXPECT_EQ(status, "1\n");
            continue;
        }
        std::string json = readFile(dir.file("after.json"));
        json.erase(std::remove_if(json.begin(), json.end(),
                                  [](unsigned char c) { return std::isspace(c) != 0; }),
                   json.end());
        EXPECT_NE(json.find("\"reports\":[{"), std::string::npos) << full << json;
        EXPECT_EQ(json.find("\"saved\":false"), std::string::npos) << json;
    }
}

}  // namespace
}  // namespace scenario
