/*
 * Runs the SQLite preference store against real files in a temporary folder and checks it from two
 * sides: what the store answers, and what the file holds as seen by a second SQLite connection, by
 * raw bytes or by another process. Values set on the store stay pending in memory until a flush
 * commits them together, so many tests follow the path set, flush, close, reopen. Opening gives a
 * status beside the store: a normal open, a damaged or unusable file moved aside, a foreign file
 * refused, or a fall back to memory. The fixture leaves its path without a file, so a test that
 * needs certain contents builds and closes the file before it opens the store. The last test needs
 * no database and checks how the default path follows the environment.
 */
#include "platform/prefs/sqlite/SqlitePrefStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "LockHolder.h"
#include "platform/prefs/PrefPath.h"
#include "support/WithoutRootFileAccess.h"

namespace fs = std::filesystem;
using engine::SqlitePrefStore;
using Status = SqlitePrefStore::OpenStatus;

namespace {

// A second, independent connection to the same file, for looking behind the store's back.
class RawDb {
public:
    // The create flag lets a test build a database at a path that has no file yet, as the schema
    // tests do. No busy timeout is set, so a statement that meets another connection's lock fails
    // at once instead of waiting.
    explicit RawDb(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr),
                  SQLITE_OK);
    }
    // Closing rolls back a transaction that is still open and drops its locks, so the scope of a
    // RawDb decides how long it can stand in the store's way.
    ~RawDb() { sqlite3_close_v2(db_); }
    // The object owns one connection handle; a copy would close the same handle twice.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs one or several statements separated by semicolons and stops at the first that fails. A
    // failure is recorded but does not end the test. The message is allocated by SQLite, so
    // sqlite3_free releases it; on success it is null, which that call accepts.
    void exec(const char* sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
        sqlite3_free(err);
    }
    // The prefs table as the file has it (only integer rows).
    std::map<std::string, int> rows() {
        std::map<std::string, int> out;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &s, nullptr),
                  SQLITE_OK);
        // A failed prepare leaves the statement null and the expectation above does not return, so
        // the null check skips the loop and an empty map comes back.
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            // Reading the key as bytes with a length keeps a key that has a NUL inside whole.
            // SQLite gives a null pointer for a value of no bytes, which must not reach the string
            // constructor.
            const char* k = static_cast<const char*>(sqlite3_column_blob(s, 0));
            // The value is taken as a 32-bit integer whatever its stored type, so this map is
            // meaningful for tables whose values are integers of that range.
            out[std::string(k ? k : "", sqlite3_column_bytes(s, 0))] = sqlite3_column_int(s, 1);
        }
        // Finalizing ends the read, so outside an explicit transaction no shared lock is left
        // behind that could block the store's next commit.
        sqlite3_finalize(s);
        return out;
    }
    sqlite3* get() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Options that keep both kinds of warning off stderr. The timeout is how long the store waits for
// a lock; tests that expect a lock to win pass 50 so that each failure costs little time.
SqlitePrefStore::Options quiet(int busyMs = 2000) {
    SqlitePrefStore::Options o;
    o.busyTimeoutMs = busyMs;
    o.warnOnStderr = false;
    o.warnOnFailedFlush = false;
    return o;
}

// A missing or unreadable file gives an empty string, not an error, so a test that depends on the
// file being there has to check that separately.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole contents. The bytes are handed to the system when the stream is destroyed at
// the end of the function, so the file is complete once the call returns.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Bytes 24..27 of an SQLite file: the change counter, bumped by every commit.
uint32_t changeCounter(const std::string& path) {
    std::string b = readFile(path);
    // Zero stands for a file too short to hold the counter, a missing one included. Callers that
    // compare two readings should first make sure that the earlier one is not zero.
    if (b.size() < 28) return 0;
    // The detour through unsigned char stops sign extension: a byte 0xFF held in a signed char
    // would otherwise widen to 0xFFFFFFFF and flood the higher bytes. The counter is big-endian,
    // so bytes 0, 0, 1, 2 give 258.
    auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[i])); };
    return u(24) << 24 | u(25) << 16 | u(26) << 8 | u(27);
}

// The stamp has a fixed width of 15 characters, eight digits, a T and six digits, with the largest
// unit first. Comparing two stamps as strings therefore compares them in time.
std::string utcNow() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
    return buf;
}

// Puts a backslash before each character that has a meaning in a regular expression; in the
// replacement, $& stands for the matched character. Thus prefs.db becomes prefs\.db, and the dot
// no longer matches any character.
std::string escapeRegex(const std::string& s) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(s, special, R"(\$&)");
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1. A result
// of 0 says that the text has no line break at all.
int lineCount(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// Gives each test a folder of its own and a path inside it where no file exists yet. Tests can
// therefore count directory entries and damage files without meeting one another.
class SqlitePrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique letters over the six X characters in the string's own buffer,
        // so dir_ can be taken from it only after the call has succeeded.
        std::string tmpl = (fs::temp_directory_path() / "duohop-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/prefs.db";
    }
    void TearDown() override {
        std::error_code ec;
        // Owner rights are given back first, since a folder without write permission would keep
        // its entries from being removed. The error_code overloads keep a failed cleanup from
        // throwing out of the test.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // Opens a path that is expected to be good: status Ok, no warning text and a store backed by
    // the file. A failed expectation is recorded and the store is still returned. The move is
    // needed because store is a member of a local result, which is not moved implicitly, and a
    // unique_ptr cannot be copied.
    std::unique_ptr<SqlitePrefStore> openOk(const std::string& path, int busyMs = 2000) {
        auto r = SqlitePrefStore::open(path, quiet(busyMs));
        EXPECT_EQ(r.status, Status::Ok) << r.warning;
        EXPECT_TRUE(r.warning.empty());
        EXPECT_TRUE(r.store->persistent());
        return std::move(r.store);
    }

    std::string dir_;
    std::string path_;
};

TEST_F(SqlitePrefStoreTest, MissingKeysGiveTheDefault) {
    auto store = openOk(path_);
    EXPECT_EQ(store->getInt("nothing", 7), 7);
    // A second default for the same key shows that the first one was not remembered; asking for a
    // missing key adds nothing to the store, as the empty map below confirms.
    EXPECT_EQ(store->getInt("nothing", -3), -3);
    EXPECT_TRUE(store->all().empty());
    EXPECT_TRUE(fs::is_regular_file(path_));
    EXPECT_EQ(store->path(), path_);
    // The file has the documented table, empty.
    RawDb raw(path_);
    EXPECT_TRUE(raw.rows().empty());
}

TEST_F(SqlitePrefStoreTest, SetIsVisibleBeforeFlushButNotYetOnDisk) {
    auto store = openOk(path_);
    store->setInt("level", 4);
    store->setInt("level", 5);
    store->setInt("sound", 0);
    EXPECT_EQ(store->getInt("level", 0), 5);
    EXPECT_EQ(store->getInt("sound", 1), 0);
    EXPECT_EQ(store->all(), (std::map<std::string, int>{{"level", 5}, {"sound", 0}}));
    // Pending counts keys, not calls: three sets on two keys leave two, and the later value for
    // level replaces the earlier one.
    EXPECT_EQ(store->pendingCount(), 2u);
    RawDb raw(path_);
    EXPECT_TRUE(raw.rows().empty());
    store->flush();
    EXPECT_EQ(store->pendingCount(), 0u);
    EXPECT_EQ(raw.rows(), (std::map<std::string, int>{{"level", 5}, {"sound", 0}}));
}

TEST_F(SqlitePrefStoreTest, FlushedValuesSurviveReopen) {
    {
        auto store = openOk(path_);
        store->setInt("best", 120);
        store->setInt("coins", 3);
        store->flush();
        // The key already has a row, so this flush has to replace its value; the two entries
        // expected after the reopen show that no second row appeared.
        store->setInt("coins", 4);  // a second flush updates in place
        store->flush();
    }
    auto again = openOk(path_);
    EXPECT_EQ(again->getInt("best", 0), 120);
    EXPECT_EQ(again->getInt("coins", 0), 4);
    EXPECT_EQ(again->all().size(), 2u);
}

TEST_F(SqlitePrefStoreTest, UnflushedValuesAreLostLikeACrash) {
    {
        // The end of this block destroys the store without saving. The reopened store can then
        // know only what the one flush wrote: best stays 10 and fresh is missing.
        auto store = openOk(path_);
        store->setInt("best", 10);
        store->flush();
        store->setInt("best", 99);
        store->setInt("fresh", 1);
        // destroyed without flush
    }
    auto again = openOk(path_);
    EXPECT_EQ(again->getInt("best", 0), 10);
    EXPECT_EQ(again->getInt("fresh", -1), -1);
}

TEST_F(SqlitePrefStoreTest, FlushWithNothingPendingWritesNothing) {
    auto store = openOk(path_);
    store->setInt("a", 1);
    store->flush();
    uint32_t before = changeCounter(path_);
    // A reading of zero would mean that the counter could not be read, and two such readings would
    // be equal whatever the store did.
    ASSERT_GT(before, 0u);
    store->flush();
    // With nothing pending tryFlush reports success, so false means a save that failed, not one
    // that had nothing to do.
    EXPECT_TRUE(store->tryFlush());
    EXPECT_EQ(changeCounter(path_), before);
    store->setInt("a", 2);
    store->flush();
    EXPECT_EQ(changeCounter(path_), before + 1);  // one flush, one commit
}

TEST_F(SqlitePrefStoreTest, ASecondStoreSeesWhatTheFirstFlushed) {
    auto first = openOk(path_);
    first->setInt("shared", 1);
    first->setInt("unsaved", 5);
    ASSERT_TRUE(first->tryFlush());
    first->setInt("later", 9);  // not flushed

    {
        auto second = openOk(path_);  // while the first is still open
        EXPECT_EQ(second->getInt("shared", 0), 1);
        EXPECT_EQ(second->getInt("unsaved", 0), 5);
        // The value is still pending in the first store, so a store opened meanwhile gets the
        // default.
        EXPECT_EQ(second->getInt("later", 0), 0);
        second->setInt("fromSecond", 2);
        ASSERT_TRUE(second->tryFlush());
    }
    // At this point the first store has only later to write, and it loaded its values before
    // fromSecond existed. Rewriting the table from its own memory would drop that key, so a flush
    // may touch just the pending keys.
    ASSERT_TRUE(first->tryFlush());  // must not clobber the second store's key
    first.reset();

    auto third = openOk(path_);
    EXPECT_EQ(third->all(), (std::map<std::string, int>{
                                {"fromSecond", 2}, {"later", 9}, {"shared", 1}, {"unsaved", 5}}));
}

TEST_F(SqlitePrefStoreTest, AnotherProcessSeesFlushedValuesOnly) {
    // The store is opened inside the child because an SQLite connection must not be carried across
    // a fork. Leaving with _exit also keeps the child from running the fixture's TearDown, which
    // would delete the folder the parent still needs. The exit code reports the open; the parent
    // judges the flush from the file.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto r = SqlitePrefStore::open(path_, quiet());
        r.store->setInt("child", 42);
        r.store->flush();
        r.store->setInt("childUnflushed", 1);
        _exit(r.status == Status::Ok ? 0 : 1);  // dies without destructors or a flush
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    auto store = openOk(path_);
    EXPECT_EQ(store->getInt("child", 0), 42);
    EXPECT_EQ(store->getInt("childUnflushed", 0), 0);
}

// A write that fails part-way through the transaction (the second of two keys) must leave
// nothing of the flush behind, and the values stay pending for a retry.
TEST_F(SqlitePrefStoreTest, MultiKeyFlushIsAllOrNothingWhenAWriteFails) {
    auto store = openOk(path_);
    store->setInt("a", 1);
    ASSERT_TRUE(store->tryFlush());

    RawDb raw(path_);
    // RAISE(ABORT) undoes just the statement that failed and leaves the transaction open. The
    // writes of a and b made before it disappear only if the store rolls the whole transaction
    // back.
    raw.exec(
        "CREATE TRIGGER reject BEFORE INSERT ON prefs WHEN NEW.key = 'zz_poison' "
        "BEGIN SELECT RAISE(ABORT, 'rejected by test'); END");
    store->setInt("a", 2);          // sorts first: written before the failure
    store->setInt("b", 3);          // also written before the failure
    store->setInt("zz_poison", 4);  // fails inside the transaction
    EXPECT_FALSE(store->tryFlush());
    EXPECT_NE(store->lastError().find("rejected by test"), std::string::npos) << store->lastError();
    EXPECT_EQ(raw.rows(), (std::map<std::string, int>{{"a", 1}}));
    EXPECT_EQ(store->pendingCount(), 3u);
    EXPECT_EQ(store->getInt("a", 0), 2);  // memory keeps the newer value

    // Changing the schema needs the write lock, so this statement would also fail if the failed
    // flush had left its transaction open.
    raw.exec("DROP TRIGGER reject");
    EXPECT_TRUE(store->tryFlush());
    EXPECT_TRUE(store->lastError().empty());
    EXPECT_EQ(raw.rows(), (std::map<std::string, int>{{"a", 2}, {"b", 3}, {"zz_poison", 4}}));
}

// COMMIT itself fails (a reader holds its lock past the timeout): nothing partial lands.
TEST_F(SqlitePrefStoreTest, MultiKeyFlushIsAllOrNothingWhenCommitFails) {
    auto store = openOk(path_, 50);
    store->setInt("x", 1);
    ASSERT_TRUE(store->tryFlush());

    RawDb reader(path_);
    // A plain BEGIN takes no lock yet; the read in rows() takes the shared one, and the
    // transaction keeps it after the statement is finished. The store can still write inside its
    // own transaction, but its COMMIT has to wait for readers and gives up after 50 ms.
    reader.exec("BEGIN");
    EXPECT_EQ(reader.rows().size(), 1u);  // holds a shared lock until COMMIT
    store->setInt("x", 10);
    store->setInt("y", 20);
    EXPECT_FALSE(store->tryFlush());
    EXPECT_NE(store->lastError().find("COMMIT"), std::string::npos) << store->lastError();
    reader.exec("COMMIT");

    RawDb check(path_);
    EXPECT_EQ(check.rows(), (std::map<std::string, int>{{"x", 1}}));
    EXPECT_EQ(store->pendingCount(), 2u);
    EXPECT_TRUE(store->tryFlush());
    EXPECT_EQ(check.rows(), (std::map<std::string, int>{{"x", 10}, {"y", 20}}));
}

TEST_F(SqlitePrefStoreTest, FlushFailsCleanlyWhileAnotherWriterHoldsTheLock) {
    auto store = openOk(path_, 50);
    RawDb writer(path_);
    // BEGIN IMMEDIATE takes the write lock at once, without any write. Both flushes below
    // therefore wait out their 50 ms and fail, and k stays pending until the lock is gone.
    writer.exec("BEGIN IMMEDIATE");
    store->setInt("k", 1);
    testing::internal::CaptureStderr();
    store->flush();  // the void form warns once instead of returning false
    store->flush();  // ...and does not repeat the warning
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store->pendingCount(), 1u);
    writer.exec("COMMIT");
    EXPECT_TRUE(store->tryFlush());
    EXPECT_EQ(writer.rows(), (std::map<std::string, int>{{"k", 1}}));
    // Quiet options: no stderr at all. Loud options checked below.
    EXPECT_EQ(err, "");
}

TEST_F(SqlitePrefStoreTest, FailedFlushWarnsOnceOnStderr) {
    // Only the timeout is changed, so the warning expected below also pins the defaults of the
    // options: a failed flush is reported on stderr unless the caller turns that off.
    SqlitePrefStore::Options loud;
    loud.busyTimeoutMs = 20;
    auto r = SqlitePrefStore::open(path_, loud);
    ASSERT_EQ(r.status, Status::Ok);
    RawDb writer(path_);
    writer.exec("BEGIN IMMEDIATE");
    r.store->setInt("k", 1);
    testing::internal::CaptureStderr();
    r.store->flush();
    r.store->flush();
    std::string err = testing::internal::GetCapturedStderr();
    writer.exec("COMMIT");
    EXPECT_EQ(lineCount(err), 1) << err;
    EXPECT_NE(err.find(path_), std::string::npos) << err;
}

TEST_F(SqlitePrefStoreTest, GarbageFileIsMovedAsideAndDefaultsServed) {
    const std::string garbage = "this is not a database, just some bytes\n" + std::string(600, 'x');
    writeFile(path_, garbage);
    // The time is read before and after the open, so the stamp in the new name must lie between
    // the two even if the second changes during the call.
    std::string before = utcNow();
    testing::internal::CaptureStderr();
    auto r = SqlitePrefStore::open(path_);
    std::string err = testing::internal::GetCapturedStderr();
    std::string after = utcNow();

    ASSERT_EQ(r.status, Status::RecoveredFromCorrupt) << r.warning;
    EXPECT_TRUE(r.store->persistent());
    EXPECT_TRUE(
        std::regex_match(r.movedTo, std::regex(escapeRegex(path_) + R"(\.corrupt-\d{8}T\d{6})")))
        << r.movedTo;
    // The last 15 characters of the new name are the stamp, in the same format as utcNow, which is
    // what makes the string comparisons below valid.
    std::string stamp = r.movedTo.substr(r.movedTo.size() - 15);
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(readFile(r.movedTo), garbage);  // moved, not rewritten

    // One warning line naming both paths, and the same text in the result.
    EXPECT_EQ(lineCount(err), 1) << err;
    EXPECT_EQ(err, r.warning + "\n");
    // The new name begins with the old path, so finding the path alone would prove nothing. The
    // space after it can match only where the original path itself is named.
    EXPECT_NE(err.find(path_ + " "), std::string::npos) << err;
    EXPECT_NE(err.find(r.movedTo), std::string::npos) << err;

    EXPECT_EQ(r.store->getInt("best", 17), 17);
    EXPECT_TRUE(r.store->all().empty());
    r.store->setInt("best", 1);
    r.store->flush();
    r.store.reset();
    auto again = openOk(path_);
    EXPECT_EQ(again->getInt("best", 0), 1);
}

// The stamp in the new name counts whole seconds, so two recoveries in quick succession would ask
// for the same name. The second must pick another one; the different fill bytes show that neither
// file overwrote the other.
TEST_F(SqlitePrefStoreTest, TwoRecoveriesInTheSameSecondDoNotCollide) {
    writeFile(path_, std::string(1024, '\x7f'));
    auto first = SqlitePrefStore::open(path_, quiet());
    ASSERT_EQ(first.status, Status::RecoveredFromCorrupt);
    first.store.reset();
    writeFile(path_, std::string(1024, '\x01'));
    auto second = SqlitePrefStore::open(path_, quiet());
    ASSERT_EQ(second.status, Status::RecoveredFromCorrupt);
    EXPECT_NE(first.movedTo, second.movedTo);
    EXPECT_EQ(readFile(first.movedTo), std::string(1024, '\x7f'));
    EXPECT_EQ(readFile(second.movedTo), std::string(1024, '\x01'));
}

TEST_F(SqlitePrefStoreTest, DamagedDatabasePagesAreDetected) {
    {
        auto store = openOk(path_);
        // Five hundred keys make the file grow past two pages of 4096 bytes, so that there are
        // pages to damage beyond the first one.
        for (int i = 0; i < 500; ++i) store->setInt("key" + std::to_string(i), i);
        store->flush();
    }
    // Keep the valid header, scribble over the pages after it.
    std::string bytes = readFile(path_);
    ASSERT_GT(bytes.size(), 8192u);
    // Everything from byte 4096 on gets a repeating pattern, while the header and the schema on
    // the first page stay valid. The open must therefore look further than the header to notice
    // the damage.
    for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    writeFile(path_, bytes);
    auto r = SqlitePrefStore::open(path_, quiet());
    EXPECT_EQ(r.status, Status::RecoveredFromCorrupt) << r.warning;
    // Nothing is salvaged from the damaged file: the store starts empty, and key3 gives the
    // default instead of 3.
    EXPECT_EQ(r.store->getInt("key3", -1), -1);
}

// The integrity check's report quotes the file's pages over many lines: the warning stays one
// escaped line of readable length.
TEST_F(SqlitePrefStoreTest, AnIntegrityReportOfManyLinesBecomesOneWarningLine) {
    {
        auto store = openOk(path_);
        for (int i = 0; i < 500; ++i) store->setInt("key" + std::to_string(i), i);
        store->flush();
    }
    std::string bytes = readFile(path_);
    const size_t page = 4096;
    // The size is a whole number of pages, so more than three pages means at least three to damage
    // after the first, enough for a report of several lines.
    ASSERT_GT(bytes.size(), 3 * page);
    // Each page after the first claims fragmented bytes it does not have.
    for (size_t at = page; at + page <= bytes.size(); at += page) bytes[at + 7] = 0x55;
    writeFile(path_, bytes);
    auto r = SqlitePrefStore::open(path_, quiet());
    ASSERT_EQ(r.status, Status::RecoveredFromCorrupt) << r.warning;
    EXPECT_NE(r.warning.find("integrity check"), std::string::npos) << r.warning;
    EXPECT_EQ(r.warning.find('\n'), std::string::npos) << r.warning;
    EXPECT_LT(r.warning.size(), 800u) << r.warning;
}

TEST_F(SqlitePrefStoreTest, EmptyFileIsAFreshDatabase) {
    writeFile(path_, "");
    auto store = openOk(path_);
    store->setInt("a", 1);
    EXPECT_TRUE(store->tryFlush());
}

// One database layout the store cannot use. The name becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores.
struct SchemaCase {
    const char* name;
    const char* sql;
};

// Joins the temporary folder of the base fixture with a schema as parameter. Six schemas run
// through the two tests below, which makes twelve tests.
class SqlitePrefStoreSchemaTest : public SqlitePrefStoreTest,
                                  public ::testing::WithParamInterface<SchemaCase> {};

TEST_P(SqlitePrefStoreSchemaTest, UnusableSchemaIsMovedAside) {
    {
        // The block closes the connection before the store opens the path, so no lock or open
        // handle remains when the file is renamed.
        RawDb raw(path_);
        raw.exec(GetParam().sql);
    }
    auto r = SqlitePrefStore::open(path_, quiet());
    ASSERT_EQ(r.status, Status::RecoveredFromCorrupt) << GetParam().name;
    EXPECT_TRUE(fs::exists(r.movedTo));
    r.store->setInt("k", -5);
    ASSERT_TRUE(r.store->tryFlush());
    RawDb raw(path_);
    EXPECT_EQ(raw.rows(), (std::map<std::string, int>{{"k", -5}}));
}

// A sound database of another program, named by the user, is refused and left as it was: it
// is not damaged, and moving it aside would leave that program a preference file at its path.
TEST_P(SqlitePrefStoreSchemaTest, IsRefusedAndLeftUntouchedWhenForeignFilesAreRefused) {
    {
        RawDb raw(path_);
        raw.exec(GetParam().sql);
    }
    const std::string bytes = readFile(path_);
    SqlitePrefStore::Options refuse = quiet();
    refuse.refuseForeignFiles = true;
    auto r = SqlitePrefStore::open(path_, refuse);
    EXPECT_EQ(r.status, Status::RefusedForeign) << r.warning;
    EXPECT_FALSE(r.store->persistent());
    EXPECT_NE(r.reason.find("does not hold preferences"), std::string::npos) << r.reason;
    EXPECT_TRUE(r.movedTo.empty());
    EXPECT_EQ(readFile(path_), bytes);
    // The database is the only entry in the folder, so neither a moved copy nor a journal was left
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Another program's database that crashed mid-transaction: its hot journal would be rolled
// back into it (and deleted) by any ordinary open. Refusing it leaves both as they were.
TEST_F(SqlitePrefStoreTest, AnotherProgramsDatabaseWithAHotJournalIsRefusedWithBothUntouched) {
    {
        RawDb raw(path_);
        raw.exec("CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT)");
        raw.exec("INSERT INTO notes(text) VALUES('theirs')");
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child writes 2000 rows of 500 characters, about a million bytes, which is far more
        // than one page of cache can hold. Ending the process drops its locks but leaves the
        // journal next to a half-written file.
        sqlite3* db = nullptr;
        sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // A one-page cache spills the transaction's pages to the file before COMMIT.
        sqlite3_exec(db,
                     "PRAGMA cache_size=1; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                     "ALL SELECT i+1 FROM n WHERE i<2000) INSERT INTO notes(text) SELECT "
                     "printf('%0500d', i) FROM n;",
                     nullptr, nullptr, nullptr);
        _exit(0);  // no COMMIT, no close: a crash
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string journal = path_ + "-journal";
    ASSERT_TRUE(fs::exists(journal));
    ASSERT_GT(fs::file_size(journal), 0u);
    // Both files are read after the crash, so the reference is the half-written state, not the
    // database as it was before the transaction.
    const std::string bytes = readFile(path_), journalBytes = readFile(journal);

    SqlitePrefStore::Options refuse = quiet();
    refuse.refuseForeignFiles = true;
    auto r = SqlitePrefStore::open(path_, refuse);
    EXPECT_EQ(r.status, Status::RefusedForeign) << r.warning;
    EXPECT_NE(r.reason.find("left untouched"), std::string::npos) << r.reason;
    // The comparison is made as a boolean on purpose of output: a mismatch prints the short
    // message, where EXPECT_EQ would print both files in full.
    EXPECT_TRUE(readFile(path_) == bytes) << "the file was changed";
    ASSERT_TRUE(fs::exists(journal)) << "its journal was deleted";
    EXPECT_TRUE(readFile(journal) == journalBytes) << "its journal was changed";
}

// Each entry is valid SQLite that the store still cannot use: no prefs table at all, no primary
// key, text values, other column names, a key made of two columns, or a view in place of a table.
// The accepted layout is the one in the next test.
INSTANTIATE_TEST_SUITE_P(
    Schemas, SqlitePrefStoreSchemaTest,
    ::testing::Values(
        SchemaCase{"OtherTablesOnly", "CREATE TABLE scores(name TEXT, points INTEGER)"},
        SchemaCase{"NoPrimaryKey", "CREATE TABLE prefs(key TEXT, value INTEGER NOT NULL)"},
        SchemaCase{"TextValues", "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT)"},
        SchemaCase{"WrongColumnNames", "CREATE TABLE prefs(name TEXT PRIMARY KEY, v INTEGER)"},
        SchemaCase{"CompositeKey",
                   "CREATE TABLE prefs(key TEXT, value INTEGER, PRIMARY KEY(key, value))"},
        SchemaCase{"PrefsIsAView", "CREATE VIEW prefs AS SELECT 'a' AS key, 1 AS value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlitePrefStoreTest, CompatibleDatabaseWithExtraTablesIsKept) {
    {
        RawDb raw(path_);
        raw.exec(
            "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
            "CREATE TABLE notes(text TEXT);"
            "INSERT INTO prefs VALUES('kept', 8), ('text', 'abc'), ('huge', 1099511627776);");
    }
    // SQLite lets an INTEGER column hold the text 'abc' as it is, and 1099511627776 is 2 to the
    // power 40, whose low 32 bits are all zero. Converted blindly, both rows would be served as a
    // believable 0 instead of being left out.
    auto store = openOk(path_);
    // Rows that are not 32-bit integers are not served.
    EXPECT_EQ(store->all(), (std::map<std::string, int>{{"kept", 8}}));
}

TEST_F(SqlitePrefStoreTest, UnwritableLocationFallsBackToMemory) {
    writeFile(dir_ + "/plainfile", "x");
    const std::string bad = dir_ + "/plainfile/sub/prefs.db";  // parent cannot be a folder
    testing::internal::CaptureStderr();
    auto r = SqlitePrefStore::open(bad);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(r.status, Status::InMemoryFallback);
    EXPECT_FALSE(r.store->persistent());
    EXPECT_EQ(lineCount(err), 1) << err;
    EXPECT_EQ(err, r.warning + "\n");
    EXPECT_NE(err.find(bad), std::string::npos);
    EXPECT_TRUE(r.movedTo.empty());

    // Still a working store, in memory only.
    EXPECT_EQ(r.store->getInt("a", 3), 3);
    r.store->setInt("a", 4);
    EXPECT_EQ(r.store->getInt("a", 0), 4);
    // In memory a flush succeeds although nothing reaches a disk. A caller that needs to know
    // whether values will last has to ask persistent().
    EXPECT_TRUE(r.store->tryFlush());
    EXPECT_EQ(r.store->all(), (std::map<std::string, int>{{"a", 4}}));
    EXPECT_FALSE(fs::exists(bad));
}

TEST_F(SqlitePrefStoreTest, DirectoryAtThePathFallsBackToMemoryAndIsLeftAlone) {
    // A folder is not a damaged file, so it must not be renamed as one; the open gives up on the
    // path and leaves it in place.
    fs::create_directory(path_);
    auto r = SqlitePrefStore::open(path_, quiet());
    EXPECT_EQ(r.status, Status::InMemoryFallback);
    EXPECT_FALSE(r.store->persistent());
    EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(SqlitePrefStoreTest, EmptyPathFallsBackToMemory) {
    auto r = SqlitePrefStore::open("", quiet());
    EXPECT_EQ(r.status, Status::InMemoryFallback);
    EXPECT_FALSE(r.store->persistent());
    EXPECT_FALSE(r.warning.empty());
}

// Both checks run in a child without root's file override, so they hold in CI (root) too;
// each returns 0, or the number of the first expectation that failed.
TEST_F(SqlitePrefStoreTest, PermissionDeniedFallsBackToMemory) {
    const std::string locked = dir_ + "/locked";
    fs::create_directory(locked);
    // With read and execute rights alone the folder can be entered and listed, but no file can be
    // created in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // The lambda runs in another process, where a failed gtest expectation would be lost to this
    // one. That is why it returns a number instead of using EXPECT.
    const int failed = testsupport::withoutRootFileAccess([&] {
        auto r = SqlitePrefStore::open(locked + "/prefs.db", quiet());
        if (r.status != Status::InMemoryFallback) return 1;
        if (r.store->persistent()) return 2;
        if (r.store->saveFailure().empty()) return 3;
        return 0;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(fs::exists(locked + "/prefs.db"));
}

TEST_F(SqlitePrefStoreTest, ReadOnlyFileSeedsAnInMemoryStore) {
    {
        auto store = openOk(path_);
        store->setInt("best", 77);
        store->flush();
    }
    // Only the file loses its write permission; the folder stays writable, so renaming the file
    // would be possible. The store must instead read the saved values, keep them in memory and
    // leave the file as it is.
    fs::permissions(path_, fs::perms::owner_read);
    const std::string before = readFile(path_);
    const int failed = testsupport::withoutRootFileAccess([&] {
        auto r = SqlitePrefStore::open(path_, quiet());
        if (r.status != Status::InMemoryFallback) return 1;
        if (r.store->persistent()) return 2;
        // Unlike the other falls back to memory, this one begins with the values of the file: 77
        // was saved, and the default of 0 would mean that they were not read.
        if (r.store->getInt("best", 0) != 77) return 3;
        if (r.store->saveFailure() != "read-only") return 4;
        return 0;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(readFile(path_), before);
}

// Every kind of unusable path: its own words, a brief for the notice, no exception, and
// nothing created where it should not be.
struct BadPath {
    const char* name;
    // Builds the path inside the test's own folder and creates whatever stands in its way. It is a
    // function because the folder's name is known only once the test runs.
    std::function<std::string(const std::string& dir)> make;
    // Must appear somewhere in both the reason and the warning, while brief has to equal
    // saveFailure() exactly.
    const char* reason;
    const char* brief;
};

class SqlitePrefStoreBadPathTest : public SqlitePrefStoreTest,
                                   public ::testing::WithParamInterface<BadPath> {};

TEST_P(SqlitePrefStoreBadPathTest, FallsBackToMemoryAndSaysWhy) {
    const std::string bad = GetParam().make(dir_);
    SqlitePrefStore::OpenResult r;
    ASSERT_NO_THROW(r = SqlitePrefStore::open(bad, quiet()));
    EXPECT_EQ(r.status, Status::InMemoryFallback) << r.warning;
    EXPECT_FALSE(r.store->persistent());
    EXPECT_NE(r.reason.find(GetParam().reason), std::string::npos) << r.reason;
    EXPECT_NE(r.warning.find(GetParam().reason), std::string::npos) << r.warning;
    EXPECT_EQ(r.store->saveFailure(), GetParam().brief);
    // The warning in the result has no line break of its own; the open adds one when it prints the
    // text to stderr.
    EXPECT_EQ(lineCount(r.warning), 0);
    r.store->setInt("k", 1);
    EXPECT_TRUE(r.store->tryFlush());
    EXPECT_EQ(r.store->getInt("k", 0), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SqlitePrefStoreBadPathTest,
    ::testing::Values(BadPath{"NameTooLong",
                              [](const std::string& d) {
                                  // One name of 300 characters is over the 255 bytes that common
                                  // Linux file systems allow for a name, while the path as a whole
                                  // is still short enough.
                                  return d + "/" + std::string(300, 'n') + "/prefs.db";
                              },
                              "the path is too long", "path too long"},
                      BadPath{"PathTooLong",
                              [](const std::string& d) {
                                  // Here each name of 200 characters is allowed, but the loop adds
                                  // 201 characters a round until the path has at least 5000, past
                                  // the 4096 that Linux accepts for a whole path.
                                  std::string p = d;
                                  while (p.size() < 5000) p += "/" + std::string(200, 'p');
                                  return p + "/prefs.db";
                              },
                              "the path is too long", "path too long"},
                      BadPath{"FolderIsAFile",
                              [](const std::string& d) {
                                  writeFile(d + "/plain", "x");
                                  return d + "/plain/prefs.db";
                              },
                              "/plain is a file, not a folder", "a part of the path is a file"},
                      BadPath{"DeeperFolderIsAFile",
                              [](const std::string& d) {
                                  // The plain file sits two levels above the missing folder b, so
                                  // the message has to name the part that really is a file, not
                                  // the direct parent of the database.
                                  writeFile(d + "/plain", "x");
                                  return d + "/plain/a/b/prefs.db";
                              },
                              "/plain is a file, not a folder", "a part of the path is a file"},
                      BadPath{"PathIsAFolder",
                              [](const std::string& d) {
                                  fs::create_directory(d + "/db");
                                  return d + "/db";
                              },
                              "it is a folder", "the path is not a regular file"},
                      BadPath{"PathIsAFifo",
                              [](const std::string& d) {
                                  // A plain read-only open of a FIFO waits until a writer appears,
                                  // so the type has to be checked before the file is read.
                                  mkfifo((d + "/fifo").c_str(), 0600);
                                  return d + "/fifo";
                              },
                              "not a regular file", "the path is not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another process holds the file's write lock for longer than the store waits.
TEST_F(SqlitePrefStoreTest, AFileLockedByAnotherProcessIsNamedAsSuch) {
    // The temporary store creates the file and is closed at the end of the statement. LockHolder
    // opens the path without the create flag, so the file must exist before it starts.
    openOk(path_)->flush();
    SqlitePrefStore::OpenResult r;
    {
        testsupport::LockHolder other(path_);
        ASSERT_TRUE(other.locked());
        // The holder outlives this call, so the 50 ms run out. It lets go at the end of the block,
        // which is what allows the normal open at the end of the test.
        r = SqlitePrefStore::open(path_, quiet(50));
    }
    EXPECT_EQ(r.status, Status::InMemoryFallback) << r.warning;
    EXPECT_NE(r.reason.find("locked by another process"), std::string::npos) << r.reason;
    EXPECT_EQ(r.store->saveFailure(), "the file is locked by another process");
    EXPECT_TRUE(r.movedTo.empty());
    EXPECT_EQ(openOk(path_)->all().size(), 0u);  // still the same, good file
}

TEST_F(SqlitePrefStoreTest, AForeignFileIsRefusedAndLeftUntouchedWhenAsked) {
    SqlitePrefStore::Options refuse = quiet();
    refuse.refuseForeignFiles = true;
    // Three contents that are not a database: a script, four bytes that match the start of
    // SQLite's header but stop there, and a block of zeros. The second shows that comparing only
    // the bytes present would not be enough.
    for (const std::string& bytes :
         {std::string("#!/bin/sh\necho hello\n"), std::string("SQLi"), std::string(4096, '\0')}) {
        writeFile(path_, bytes);
        auto r = SqlitePrefStore::open(path_, refuse);
        EXPECT_EQ(r.status, Status::RefusedForeign) << r.warning;
        EXPECT_FALSE(r.store->persistent());
        EXPECT_NE(r.warning.find("is not an SQLite database"), std::string::npos) << r.warning;
        EXPECT_TRUE(r.movedTo.empty());
        EXPECT_EQ(readFile(path_), bytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    }
}

TEST_F(SqlitePrefStoreTest, ADamagedSqliteFileIsStillMovedAsideWhenForeignFilesAreRefused) {
    {
        auto store = openOk(path_);
        for (int i = 0; i < 500; ++i) store->setInt("key" + std::to_string(i), i);
        store->flush();
    }
    std::string bytes = readFile(path_);
    // The first page keeps its valid header, so the file still counts as an SQLite one. Refusal
    // covers files of other kinds; a damaged database is moved aside under either setting.
    for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    writeFile(path_, bytes);
    SqlitePrefStore::Options refuse = quiet();
    refuse.refuseForeignFiles = true;
    auto r = SqlitePrefStore::open(path_, refuse);
    EXPECT_EQ(r.status, Status::RecoveredFromCorrupt) << r.warning;
    EXPECT_EQ(readFile(r.movedTo), bytes);
}

// A link planted at the name a damaged file is moved to is neither followed nor replaced.
TEST_F(SqlitePrefStoreTest, MovingAsideNeverReplacesAPlantedName) {
    const std::string victim = dir_ + "/victim.txt";
    writeFile(victim, "precious");
    const std::time_t now = std::time(nullptr);
    // Links are planted for this second and the next two, so the name the store would choose first
    // is taken even if the clock moves on before the open.
    for (std::time_t t = now; t < now + 3; ++t) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &tm);
        fs::create_symlink(victim, path_ + ".corrupt-" + stamp);
    }
    writeFile(path_, std::string(1024, '\x7f'));
    auto r = SqlitePrefStore::open(path_, quiet());
    ASSERT_EQ(r.status, Status::RecoveredFromCorrupt) << r.warning;
    EXPECT_FALSE(fs::is_symlink(r.movedTo)) << r.movedTo;
    EXPECT_EQ(readFile(r.movedTo), std::string(1024, '\x7f'));
    // Each link points at this file, so writing through one would have changed its text.
    EXPECT_EQ(readFile(victim), "precious");
}

TEST_F(SqlitePrefStoreTest, AFailedFlushTellsWhyAndWhatIsPendingUntilOneSucceeds) {
    auto store = openOk(path_);
    store->setInt("best", 5);
    ASSERT_TRUE(store->tryFlush());
    EXPECT_TRUE(store->saveFailure().empty());
    {
        RawDb raw(path_);
        raw.exec(
            "CREATE TRIGGER reject BEFORE UPDATE ON prefs "
            "BEGIN SELECT RAISE(ABORT, 'no more writes'); END");
    }
    store->setInt("best", 9);
    store->setInt("bonus", 3);
    EXPECT_FALSE(store->tryFlush());
    // saveFailure() is the short text meant for a notice; saveFailureDetail() adds the path and
    // the message that SQLite gave.
    EXPECT_EQ(store->saveFailure(), "the database refused the write");
    EXPECT_NE(store->saveFailureDetail().find(path_), std::string::npos);
    EXPECT_NE(store->saveFailureDetail().find("no more writes"), std::string::npos)
        << store->saveFailureDetail();
    EXPECT_EQ(store->pending(), (std::map<std::string, int>{{"best", 9}, {"bonus", 3}}));
    // The trigger rejects updates, so it is best that fails. The new key bonus stays out of the
    // file as well, because a flush is stored whole or not at all.
    EXPECT_EQ(RawDb(path_).rows(), (std::map<std::string, int>{{"best", 5}}));
    {
        RawDb raw(path_);
        raw.exec("DROP TRIGGER reject");
    }
    store->flush();
    EXPECT_TRUE(store->saveFailure().empty());
    EXPECT_TRUE(store->pending().empty());
    EXPECT_EQ(RawDb(path_).rows(), (std::map<std::string, int>{{"best", 9}, {"bonus", 3}}));
}

// Triggers that lose a write without raising an error: the flush must not call it saved.
struct SilentLoss {
    // Names the generated test. Every trigger of this set is itself called t, so that a single
    // DROP statement in the test fits each case.
    const char* name;
    const char* trigger;
};

class SqlitePrefStoreSilentLossTest : public SqlitePrefStoreTest,
                                      public ::testing::WithParamInterface<SilentLoss> {};

TEST_P(SqlitePrefStoreSilentLossTest, IsAFailedFlushUntilTheTriggerGoes) {
    auto store = openOk(path_);
    store->setInt("best", 5);
    ASSERT_TRUE(store->tryFlush());
    // The temporary connection is closed at the end of the statement, so it holds no lock when the
    // store flushes.
    RawDb(path_).exec(GetParam().trigger);

    store->setInt("best", 9);   // an update of a stored key
    store->setInt("bonus", 3);  // and a new key
    EXPECT_FALSE(store->tryFlush());
    EXPECT_EQ(store->saveFailure(), "the database refused the write");
    EXPECT_NE(store->lastError().find("trigger"), std::string::npos) << store->lastError();
    // Both keys stay pending even where the trigger touches one of them. An update trigger spoils
    // best alone, yet bonus must not be stored without it.
    EXPECT_EQ(store->pending(), (std::map<std::string, int>{{"best", 9}, {"bonus", 3}}));
    EXPECT_EQ(RawDb(path_).rows(), (std::map<std::string, int>{{"best", 5}}));

    RawDb(path_).exec("DROP TRIGGER t");
    EXPECT_TRUE(store->tryFlush()) << store->lastError();
    EXPECT_EQ(RawDb(path_).rows(), (std::map<std::string, int>{{"best", 9}, {"bonus", 3}}));
}

// RAISE(IGNORE) skips the row without an error. The two AFTER triggers let the write happen and
// then undo it: with best going from 5 to 9, the last one sets the row back to 5. The statements
// themselves report success, so their result codes do not reveal the loss.
INSTANTIATE_TEST_SUITE_P(
    Triggers, SqlitePrefStoreSilentLossTest,
    ::testing::Values(
        SilentLoss{"IgnoredInsert",
                   "CREATE TRIGGER t BEFORE INSERT ON prefs BEGIN SELECT RAISE(IGNORE); END"},
        SilentLoss{"IgnoredUpdate",
                   "CREATE TRIGGER t BEFORE UPDATE ON prefs BEGIN SELECT RAISE(IGNORE); END"},
        SilentLoss{"DeletedAfterInsert",
                   "CREATE TRIGGER t AFTER INSERT ON prefs BEGIN "
                   "DELETE FROM prefs WHERE key = NEW.key; END"},
        SilentLoss{"RewrittenAfterUpdate",
                   "CREATE TRIGGER t AFTER UPDATE ON prefs BEGIN "
                   "UPDATE prefs SET value = OLD.value WHERE key = NEW.key; END"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the engine does around a frame's taps: the flushes asked for meanwhile land as one
// commit when the outermost hold is released.
TEST_F(SqlitePrefStoreTest, HeldFlushesLandInOneCommitAtTheLastRelease) {
    auto store = openOk(path_);
    store->setInt("kit", 0);
    ASSERT_TRUE(store->tryFlush());
    const uint32_t before = changeCounter(path_);
    // Holds nest. Two are taken and a flush is asked for inside each; the first release leaves one
    // hold, so the counter and the file stay as they were, and the second writes kit and price in
    // one commit.
    store->holdFlushes();
    store->setInt("kit", 1);
    store->flush();
    store->holdFlushes();
    store->setInt("price", 100);
    store->flush();
    store->releaseFlushes();
    EXPECT_EQ(changeCounter(path_), before);
    EXPECT_EQ(RawDb(path_).rows(), (std::map<std::string, int>{{"kit", 0}}));
    store->releaseFlushes();
    EXPECT_EQ(changeCounter(path_), before + 1);
    EXPECT_EQ(RawDb(path_).rows(), (std::map<std::string, int>{{"kit", 1}, {"price", 100}}));
    store->releaseFlushes();  // unbalanced: nothing more happens
    store->setInt("kit", 2);
    store->flush();  // not held any more
    EXPECT_EQ(changeCounter(path_), before + 2);
}

TEST_F(SqlitePrefStoreTest, MissingParentFoldersAreCreated) {
    const std::string nested = dir_ + "/a/b/c/prefs.db";
    auto store = openOk(nested);
    store->setInt("k", 1);
    EXPECT_TRUE(store->tryFlush());
    EXPECT_TRUE(fs::is_regular_file(nested));
}

TEST_F(SqlitePrefStoreTest, KeysAreStoredVerbatim) {
    // A key pasted into SQL text would end a string early, act as a parameter or run as a
    // statement. The key with a NUL is built with its length of 10, since the literal alone would
    // stop after three characters.
    const std::vector<std::string> keys = {
        "'",
        "''",
        "\"",
        "it's",
        "'; DROP TABLE prefs; --",
        "Robert'); DELETE FROM prefs WHERE ('1'='1",
        "?1",
        ":name",
        "%s%n",
        "key with spaces",
        "line\nbreak",
        "tab\tkey",
        "ünïcødé ✓",
        std::string("nul\0inside", 10),
        "",
        std::string(2000, 'k'),
    };
    {
        auto store = openOk(path_);
        int i = 0;
        for (const auto& k : keys) store->setInt(k, ++i);
        ASSERT_TRUE(store->tryFlush());
    }
    auto store = openOk(path_);
    std::map<std::string, int> expected;
    int i = 0;
    // Numbers the keys in the same order as the loop that stored them, so each of the sixteen has
    // its own value and two keys that were mixed up would show.
    for (const auto& k : keys) expected[k] = ++i;
    EXPECT_EQ(store->all(), expected);
    RawDb raw(path_);
    EXPECT_EQ(raw.rows(), expected);  // the table survived every key
}

TEST_F(SqlitePrefStoreTest, FullIntRangeRoundTrips) {
    const std::map<std::string, int> values = {
        {"min", INT_MIN}, {"max", INT_MAX}, {"minusOne", -1}, {"zero", 0}, {"neg", -123456}};
    {
        auto store = openOk(path_);
        for (const auto& [k, v] : values) store->setInt(k, v);
        // The default of 5 is not among the stored values, so a key that was not found cannot pass
        // for a right answer.
        for (const auto& [k, v] : values) EXPECT_EQ(store->getInt(k, 5), v);
        ASSERT_TRUE(store->tryFlush());
    }
    auto store = openOk(path_);
    EXPECT_EQ(store->all(), values);
    EXPECT_EQ(store->getInt("min", 0), INT_MIN);
    EXPECT_EQ(store->getInt("max", 0), INT_MAX);
}

TEST_F(SqlitePrefStoreTest, UsableThroughTheBaseInterface) {
    std::unique_ptr<engine::PrefStore> prefs = SqlitePrefStore::open(path_, quiet()).store;
    prefs->setInt("a", 1);
    prefs->flush();
    EXPECT_TRUE(prefs->persistent());
    // Destroys the store through a pointer to its base, which needs a virtual destructor there,
    // and closes the file before it is opened again.
    prefs.reset();
    auto store = openOk(path_);
    EXPECT_EQ(store->getInt("a", 0), 1);
}

// Saves and restores one environment variable around a test.
class EnvGuard {
public:
    // The value is copied because the pointer from getenv may become invalid once the variable is
    // changed. The name is kept as a pointer and must outlive the guard, as a literal does.
    explicit EnvGuard(const char* name) : name_(name) {
        const char* v = std::getenv(name);
        had_ = v != nullptr;
        if (had_) old_ = v;
    }
    ~EnvGuard() {
        // A variable that was unset and one that was set to nothing are different states; the flag
        // tells them apart so that the first is removed again rather than set.
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(DefaultPrefPath, FollowsXdgThenHome) {
    // The guards come before the first change, so they hold the real values and put them back
    // however the test ends.
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    // Both variables are set at first, which shows that XDG_DATA_HOME wins over HOME. The
    // program's folder and file name are added to it directly, while HOME gets .local/share in
    // between.
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(engine::defaultPrefPath(), "/data/xdg/duohop/prefs.db");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(engine::defaultPrefPath(), "/home/player/.local/share/duohop/prefs.db");
    setenv("XDG_DATA_HOME", "", 1);  // empty counts as unset
    EXPECT_EQ(engine::defaultPrefPath(), "/home/player/.local/share/duohop/prefs.db");
    setenv("XDG_DATA_HOME", "relative/dir", 1);  // relative values are ignored, as XDG requires
    EXPECT_EQ(engine::defaultPrefPath(), "/home/player/.local/share/duohop/prefs.db");
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(engine::defaultPrefPath(), "");
}

}  // namespace
