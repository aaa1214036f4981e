#include "platform/services/sqlite/SqliteScoreStore.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "platform/io/PrintableText.h"
#include "platform/io/sqlite/SqliteFile.h"

namespace engine {

using namespace sqlitefile;

namespace {

// Constant statements; every value travels as a bound parameter.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS scores(id INTEGER PRIMARY KEY, leaderboard TEXT NOT NULL, "
    "player TEXT NOT NULL, score INTEGER NOT NULL, reported_at INTEGER NOT NULL, "
    "waiting INTEGER NOT NULL)";
constexpr const char* kFindTable =
    "SELECT type FROM sqlite_schema WHERE name = 'scores' COLLATE NOCASE";
constexpr const char* kCountObjects = "SELECT count(*) FROM sqlite_schema";
constexpr const char* kSelectAll =
    "SELECT id, leaderboard, player, score, reported_at, waiting FROM scores ORDER BY id";
constexpr const char* kInsert =
    "INSERT INTO scores(leaderboard, player, score, reported_at, waiting) "
    "VALUES(?1, ?2, ?3, ?4, ?5)";
constexpr const char* kUpdate = "UPDATE scores SET waiting = ?2 WHERE id = ?1";

std::string columnText(sqlite3_stmt* s, int col) {
    const void* p = sqlite3_column_blob(s, col);
    const int n = sqlite3_column_bytes(s, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

}  // namespace

struct SqliteScoreStore::Impl {
    std::string path;
    sqlite3* db = nullptr;
    Stmt insert, update, begin, commit, rollback;
    std::string brief;  ///< why the last write failed, or why no file is used
    bool warned = false;
    bool quiet = false;  ///< no warnings on stderr at all

    ~Impl() { close(); }
    void close() {
        insert = Stmt();
        update = Stmt();
        begin = Stmt();
        commit = Stmt();
        rollback = Stmt();
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    /// Opens and checks the file, loading its rows; Problem::None on success.
    Problem attempt(std::vector<ScoreRow>& rows, std::string& why) {
        auto failRc = [&](int rc, const std::string& what) {
            why = what + ": " + describe(db, rc);
            brief = briefOf(rc);
            const Problem p = isBusy(rc) ? Problem::Unusable : classify(rc);
            close();
            return p;
        };
        int rc =
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            failRc(rc, "cannot open");
            return Problem::Unusable;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 2000);
        std::string check;
        if ((rc = queryText(db, "PRAGMA quick_check", &check)) != SQLITE_OK)
            return failRc(rc, "integrity check failed");
        if (check != "ok") {
            why = "integrity check: " + check;
            close();
            return Problem::Corrupt;
        }
        if (sqlite3_db_readonly(db, "main") == 1 || !directoryWritable(path)) {
            why = brief = "the file or its folder is read-only";
            close();
            return Problem::Unusable;
        }
        std::string type;
        if ((rc = queryText(db, kFindTable, &type)) != SQLITE_OK)
            return failRc(rc, "cannot read the schema");
        if (type.empty()) {
            std::string count;
            if ((rc = queryText(db, kCountObjects, &count)) != SQLITE_OK)
                return failRc(rc, "cannot read the schema");
            if (count != "0") {
                why = "the database holds other tables and no scores table";
                close();
                return Problem::Corrupt;
            }
            if ((rc = queryText(db, kCreate, nullptr)) != SQLITE_OK)
                return failRc(rc, "cannot create the scores table");
        }
        {
            Stmt select;
            // A scores table without our columns fails here and counts as damaged.
            if ((rc = select.prepare(db, kSelectAll)) != SQLITE_OK) {
                why = "the scores table does not have the expected columns";
                close();
                return Problem::Corrupt;
            }
            while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
                sqlite3_stmt* s = select.get();
                ScoreRow row;
                row.id = sqlite3_column_int64(s, 0);
                row.leaderboard = columnText(s, 1);
                row.player = columnText(s, 2);
                row.score = sqlite3_column_int64(s, 3);
                row.reportedAt = sqlite3_column_int64(s, 4);
                row.waiting = sqlite3_column_int64(s, 5) != 0;
                row.dirty = false;
                rows.push_back(std::move(row));
            }
            if (rc != SQLITE_DONE) return failRc(rc, "cannot read the scores table");
        }
        queryText(db, "PRAGMA journal_mode=DELETE", nullptr);
        if ((rc = queryText(db, "PRAGMA synchronous=FULL", nullptr)) != SQLITE_OK)
            return failRc(rc, "cannot set synchronous=FULL");
        if ((rc = insert.prepare(db, kInsert, true)) != SQLITE_OK ||
            (rc = update.prepare(db, kUpdate, true)) != SQLITE_OK ||
            (rc = begin.prepare(db, "BEGIN IMMEDIATE", true)) != SQLITE_OK ||
            (rc = commit.prepare(db, "COMMIT", true)) != SQLITE_OK ||
            (rc = rollback.prepare(db, "ROLLBACK", true)) != SQLITE_OK)
            return failRc(rc, "cannot prepare statements");
        brief.clear();
        return Problem::None;
    }

    int step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc;
    }

    bool write(std::vector<ScoreRow>& rows) {
        if (!db) return false;
        std::vector<std::pair<ScoreRow*, int64_t>> inserted;
        auto fail = [&](int rc, const char* what) {
            brief = briefOf(rc);
            const std::string detail = describe(db, rc);
            if (!sqlite3_get_autocommit(db)) step(rollback.get());
            if (!warned && !quiet)
                std::fprintf(stderr,
                             "duohop: could not save scores to %s: %s (%s: %s); will retry\n",
                             printable(path).c_str(), brief.c_str(), what, detail.c_str());
            warned = true;
            return false;
        };
        int rc = step(begin.get());
        if (rc != SQLITE_DONE) return fail(rc, "BEGIN IMMEDIATE");
        for (ScoreRow& row : rows) {
            if (!row.dirty) continue;
            if (row.id == 0) {
                sqlite3_stmt* s = insert.get();
                sqlite3_bind_text(s, 1, row.leaderboard.data(),
                                  static_cast<int>(row.leaderboard.size()), SQLITE_STATIC);
                sqlite3_bind_text(s, 2, row.player.data(), static_cast<int>(row.player.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_int64(s, 3, row.score);
                sqlite3_bind_int64(s, 4, row.reportedAt);
                sqlite3_bind_int(s, 5, row.waiting ? 1 : 0);
                if ((rc = step(s)) != SQLITE_DONE) return fail(rc, "adding a score");
                inserted.emplace_back(&row, sqlite3_last_insert_rowid(db));
            } else {
                sqlite3_stmt* s = update.get();
                sqlite3_bind_int64(s, 1, row.id);
                sqlite3_bind_int(s, 2, row.waiting ? 1 : 0);
                if ((rc = step(s)) != SQLITE_DONE) return fail(rc, "publishing a score");
            }
        }
        if ((rc = step(commit.get())) != SQLITE_DONE) return fail(rc, "COMMIT");
        // Ids are taken only once the rows are on disk, so a rolled-back insert is retried.
        for (auto& [row, id] : inserted) row->id = id;
        for (ScoreRow& row : rows) row.dirty = false;
        brief.clear();
        warned = false;
        return true;
    }
};

SqliteScoreStore::SqliteScoreStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqliteScoreStore::~SqliteScoreStore() = default;

std::unique_ptr<SqliteScoreStore> SqliteScoreStore::open(const std::string& path,
                                                         std::string* warning, bool warnOnStderr) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->quiet = !warnOnStderr;
    std::vector<ScoreRow> rows;
    std::string line;
    const std::string shown = printable(path);
    auto inMemory = [&](const std::string& why, const std::string& brief) {
        impl->close();
        impl->brief = brief;
        line = "duohop: cannot use the score file " + shown + " (" + why +
               "); scores are kept in memory and will not be saved";
    };
    try {
        std::string why, brief;
        if (!preparePath(path, why, brief)) {
            inMemory(why, brief);
        } else {
            const Problem first = impl->attempt(rows, why);
            if (first == Problem::Unusable) {
                rows.clear();
                inMemory(why, impl->brief.empty() ? "the file cannot be used" : impl->brief);
            } else if (first == Problem::Corrupt) {
                rows.clear();
                std::string moveWhy;
                const std::string moved = moveAside(path, moveWhy);
                std::string again;
                if (moved.empty()) {
                    inMemory("not a usable database (" + why + "), " + moveWhy,
                             "the file is damaged");
                } else if (impl->attempt(rows, again) != Problem::None) {
                    inMemory("moved the unusable file to " + printable(moved) +
                                 " but cannot create a new one: " + again,
                             impl->brief);
                } else {
                    line = "duohop: score file " + shown + " was not a usable database (" + why +
                           "); moved it to " + printable(moved) + " and started afresh";
                }
            }
        }
    } catch (const std::exception& e) {
        rows.clear();
        inMemory(e.what(), "the file cannot be used");
    }
    if (!line.empty() && warnOnStderr) std::fprintf(stderr, "%s\n", line.c_str());
    if (warning) *warning = line;
    std::unique_ptr<SqliteScoreStore> store(new SqliteScoreStore(std::move(impl)));
    store->rows_ = std::move(rows);
    return store;
}

bool SqliteScoreStore::persistent() const {
    return impl_->db != nullptr;
}
std::string SqliteScoreStore::saveFailure() const {
    return impl_->brief;
}
const std::string& SqliteScoreStore::path() const {
    return impl_->path;
}
bool SqliteScoreStore::save(std::vector<ScoreRow>& rows) {
    // In memory only: nothing to write, and nothing to retry.
    if (!impl_->db) return ScoreStore::save(rows);
    return impl_->write(rows);
}

}  // namespace engine
