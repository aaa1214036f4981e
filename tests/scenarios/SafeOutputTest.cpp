// The binary as a hostile tester drives it: outputs that are not regular files, saves that
// fail, preference paths that cannot work, and input full of control bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ProcessHelpers.h"
#include "support/WithoutRootFileAccess.h"

namespace fs = std::filesystem;

namespace scenario {
namespace {

// One kind of thing that may stand at the output path. The test calls `make` with its own folder
// and that path, then looks for `says` in the one line the binary prints. `name` becomes the end
// of the test's name, so GoogleTest needs it to be unique and made of letters, digits and
// underscores.
struct Target {
    const char* name;
    /// Makes the thing at `path`; false to skip.
    std::function<bool(const TempDir& dir, const std::string& path)> make;
    const char* says;
};

class RefusedOutput : public ::testing::TestWithParam<Target> {};

// Refused before the run: the preference file the run would create never appears.
TEST_P(RefusedOutput, LeavesTheTargetUntouchedWithStatusOne) {
    TempDir dir;
    // Written before `make` runs, because the symlink case points at this file.
    const std::string victim = dir.file("victim.txt");
    std::ofstream(victim) << "precious";
    const std::string target = dir.file("out.json");
    if (!GetParam().make(dir, target)) GTEST_SKIP() << "cannot make this kind of file here";
    // `symlink_status` looks at the link itself. `status` would follow it and report the victim's
    // type, so a link swapped for a regular file would go unnoticed.
    const auto kind = fs::symlink_status(target).type();
    const std::string prefs = dir.file("prefs.db");
    // Both ways of asking for a dump run against the same target, so the second round also meets
    // whatever the first one left there.
    for (const bool viaScript : {false, true}) {
        SCOPED_TRACE(viaScript ? "script dump" : "--dump");
        std::string args = "--headless --seconds 1 --prefs '" + prefs + "' ";
        if (viaScript) {
            // The stream is a temporary: it closes at the end of this statement, so the script is
            // complete on disk before the binary starts.
            std::ofstream(dir.file("s.txt")) << "0.5 dump " << target << "\n";
            args += "--script '" + dir.file("s.txt") + "'";
        } else {
            args += "--dump '" + target + "'";
        }
        const auto r = runDuohop(args);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(GetParam().says), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(target), std::string::npos) << r.out;
        EXPECT_EQ(lineCount(r.out), 1u) << r.out;
        // The kind alone is not enough: writing through a link keeps it a link but changes the
        // file behind it, which the check on the victim's text catches.
        EXPECT_EQ(fs::symlink_status(target).type(), kind);
        EXPECT_EQ(readFile(victim), "precious");
        EXPECT_FALSE(fs::exists(prefs)) << "the run started";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedOutput,
    ::testing::Values(
        Target{"Fifo",
               [](const TempDir&, const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; },
               "FIFO"},
        Target{"SymlinkToAFile",
               [](const TempDir& d, const std::string& p) {
                   fs::create_symlink(d.file("victim.txt"), p);
                   return true;
               },
               "symbolic link"},
        Target{"DanglingSymlink",
               [](const TempDir& d, const std::string& p) {
                   // Nothing ever creates `gone`, so a check that follows links finds no file
                   // here, while the link itself does exist.
                   fs::create_symlink(d.file("gone"), p);
                   return true;
               },
               "symbolic link"},
        Target{"Folder",
               [](const TempDir&, const std::string& p) { return fs::create_directory(p); },
               "a folder"},
        // Our own null device, made in our own folder (root only); /dev is never touched.
        Target{"DeviceNode",
               [](const TempDir&, const std::string& p) {
                   // The user check comes first, so without root `mknod` is not tried and the
                   // false result turns into a skip.
                   return geteuid() == 0 && mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
               },
               "character device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SafeOutput, ADumpStillReplacesARegularFileWholeAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string out = dir.file("end.json");
    std::ofstream(out) << "old";
    // No preference file is named here, so the dump is the only thing this run should put in the
    // folder.
    const auto r = runDuohop("--headless --seconds 0.5 --dump '" + out + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    // The old text holds no such key, so finding it shows that the new dump took its place.
    EXPECT_NE(readFile(out).find("\"prefs\""), std::string::npos);
    // One entry means `end.json` alone; a temporary file left beside it would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// A real full disk: a 256 KiB tmpfs in a mount namespace of the test's own (root only; the
// mount vanishes with the namespace). Skipped where namespaces or mounts are not allowed.
TEST(SaveFailure, OnAFullDiskAGameOverPrintsTheFailureAndExitsOneThenFreeingSpaceStoresIt) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    TempDir dir;
    const std::string mnt = dir.file("disk");
    fs::create_directory(mnt);
    // The script, the logs and the status files live outside the mount: they take no space on the
    // small disk, and the test can still read them once the namespace is gone.
    std::ofstream(dir.file("go.txt")) << kGameOverScript;
    const std::string game = std::string("'") + DUOHOP_BINARY + "'";
    // The same command serves for the full disk and for the freed one, so free space is the only
    // thing the test changes between them.
    const std::string run = game + " --headless --seconds " + kGameOverSeconds + " --script '" +
                            dir.file("go.txt") + "' --prefs '" + mnt + "/prefs.db'";
    // Inside the namespace: make the database, fill the disk, play to a game over, free the
    // space, play again; each step's status goes to a file outside the mount.
    const std::string steps =
        "set -u; mount -t tmpfs -o size=256k duohop-test '" + mnt + "' || exit 77; " + game +
        " --headless --seconds 0.1 --prefs '" + mnt + "/prefs.db' || exit 78; " +
        "dd if=/dev/zero of='" + mnt + "/fill' bs=4096 2>'" + dir.file("dd.log") + "'; " + run +
        " > '" + dir.file("full.log") + "' 2>&1; echo \\$? > '" + dir.file("full.status") + "'; " +
        "rm -f '" + mnt + "/fill'; " + run + " > '" + dir.file("freed.log") +
        "' 2>&1; echo \\$? > '" + dir.file("freed.status") + "'; " + game +
        " --headless --seconds 0.1 --prefs '" + mnt + "/prefs.db' --dump '" +
        dir.file("after.json") + "'";
    // The steps sit inside double quotes, where the outer shell would expand `$?` before the inner
    // one starts. The backslash before each `$?` delays it, so each status file gets the result of
    // the run just before it. Steps joined by `;` go on after a failure, which `dd` needs, since
    // it ends with an error once the disk is full.
    const std::string cmd = "unshare --mount --propagation private sh -c \"" + steps + "\"";
    const int raw = std::system(cmd.c_str());
    // A shell killed by a signal has no exit status; -1 keeps that from passing as a skip or a
    // success.
    const int code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // 77 is the failed mount from the steps, 127 is the shell's answer when a command is not
    // found, and 1 is how `unshare` reports a refusal. 78, a database that could not be made on
    // the empty disk, is not in the list and fails the test below.
    if (code == 77 || code == 1 || code == 127)
        GTEST_SKIP() << "no private tmpfs here (" << code << ")";
    // This is the status of the last step, the launch that writes `after.json`. The two game-over
    // runs report through their own files.
    ASSERT_EQ(code, 0);

    const std::string full = readFile(dir.file("full.log"));
    EXPECT_EQ(readFile(dir.file("full.status")), "1\n") << full;
    EXPECT_NE(full.find("disk full"), std::string::npos) << full;
    EXPECT_EQ(readFile(dir.file("freed.status")), "0\n") << readFile(dir.file("freed.log"));
    const std::string after = readFile(dir.file("after.json"));
    // These values come from a separate launch that read the file again, so they show what reached
    // the disk and not what the earlier run held in memory.
    EXPECT_GT(jsonInt(after, "best_score1"), 0) << after;
    EXPECT_EQ(jsonInt(after, "how_2_play_count"), 1) << after;
}

// One preference path that cannot work. `make` prepares the folder and returns the path to pass;
// unlike `Target::make` it has no way to ask for a skip.
struct BadPrefs {
    const char* name;
    std::function<std::string(const TempDir& dir)> make;
    const char* says;
};

// Fixture for the table of paths only. The plain TEST cases further down share the suite name but
// take no parameter.
class UnusablePrefs : public ::testing::TestWithParam<BadPrefs> {};

TEST_P(UnusablePrefs, StopHeadlessWithStatusThreeAndAClearMessage) {
    TempDir dir;
    const std::string path = GetParam().make(dir);
    const auto r = runDuohop("--headless --seconds 0.5 --prefs '" + path + "'");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find(GetParam().says), std::string::npos) << r.out;
    EXPECT_EQ(lineCount(r.out), 1u) << r.out;
    // libstdc++ prints this word when an exception escapes `main`, so its absence shows that the
    // failure was handled.
    EXPECT_EQ(r.out.find("terminate"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusablePrefs,
                         ::testing::Values(BadPrefs{"TooLong",
                                                    [](const TempDir& d) {
                                                        // A single name of 300 characters is over the
                                                        // 255-byte limit that common Linux file systems set,
                                                        // though the whole path is still short.
                                                        return d.file(std::string(300, 'x') +
                                                                      "/prefs.db");
                                                    },
                                                    "too long"},
                                           BadPrefs{"AFolderIsAFile",
                                                    [](const TempDir& d) {
                                                        std::ofstream(d.file("plain")) << "x";
                                                        return d.file("plain/prefs.db");
                                                    },
                                                    "is a file, not a folder"},
                                           BadPrefs{"NotADatabase",
                                                    [](const TempDir& d) {
                                                        std::ofstream(d.file("notes.txt"))
                                                            << "my notes\n";
                                                        return d.file("notes.txt");
                                                    },
                                                    "not an SQLite database"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder the player may not write, as a player meets it (run without root's override).
TEST(UnusablePrefs, AFolderWithoutWritePermissionStopsHeadlessWithStatusThree) {
    TempDir dir;
    const std::string locked = dir.file("locked");
    fs::create_directory(locked);
    // Read and execute let the folder be listed and entered; without write no file can be created
    // in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    ProcessResult r;
    const int ran = testsupport::withoutRootFileAccess([&] {
        r = runDuohop("--headless --seconds 0.5 --prefs '" + locked + "/prefs.db'");
        // If the callback runs in a child process, its change to `r` is lost to the parent, so
        // status and output travel through this file.
        std::ofstream(dir.file("result")) << r.status << "\n" << r.out;  // for the parent
        return 0;
    });
    // Restored before the first assertion that can leave the test, so the folder does not stay
    // locked on a failure.
    fs::permissions(locked, fs::perms::owner_all);
    ASSERT_EQ(ran, 0);
    const std::string result = readFile(dir.file("result"));
    // The first line of the file is the status. Comparing two characters includes the newline, so
    // 30 would not pass for 3.
    EXPECT_EQ(result.substr(0, 2), "3\n") << result;
    EXPECT_NE(result.find("Permission denied"), std::string::npos) << result;
    EXPECT_FALSE(fs::exists(locked + "/prefs.db"));
}

TEST(UnusablePrefs, ANamedFileThatIsNotADatabaseIsLeftExactlyAsItWas) {
    TempDir dir;
    const std::string notes = dir.file("notes.txt");
    std::ofstream(notes) << "#!/bin/sh\necho keep me\n";
    const auto r = runDuohop("--headless --seconds 0.5 --prefs '" + notes + "'");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(readFile(notes), "#!/bin/sh\necho keep me\n");
    // Still a single entry: no journal or new database appeared next to the notes.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(SafeMessages, ControlBytesFromTheCommandLineAndScriptsNeverReachTheTerminal) {
    TempDir dir;
    const std::string script = dir.file("evil.txt");
    // A hex escape in a C++ string swallows every hex digit that follows, so the space after
    // `\x07` is what ends it.
    std::ofstream(script) << "0.5 \x1b]0;owned\x07 left\n";
    for (const std::string& args :
         {"--headless --script '" + script + "'", std::string("--headless --seed $'\\x1b[2J'"),
          "--headless --dump '" + dir.file("\x1b[2Jx/out.json") + "'"}) {
        const auto r = runDuohop(args);
        // The three inputs fail at different stages, so only a non-zero status is asked for.
        EXPECT_NE(r.status, 0) << args;
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
        // The byte must show up as four printable characters, backslash included, so the message
        // still tells what was wrong with the input.
        EXPECT_NE(r.out.find("\\x1b"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace scenario
