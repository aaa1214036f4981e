#include <sqlite3.h>
#include <sys/stat.h>

#include "server/store/Sql.h"

namespace server {
namespace {

// Owns one connection. NOMUTEX turns off SQLite's own locking on it, so two threads must not use a
// session at the same time.
class SqliteSession final : public SqlSession {
public:
    explicit SqliteSession(const std::string& path) {
        int rc = sqlite3_open_v2(
            path.c_str(), &db_,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
            nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still gives a handle, which has the fuller message and must be
            // closed. The text is copied first because closing frees it; closing null does
            // nothing.
            std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw SqlError("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 5000);
        // WAL lets readers go on while one submission writes; FULL syncs every commit, so an
        // acknowledged submission survives a kill or a power cut.
        script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    }
    ~SqliteSession() override { sqlite3_close_v2(db_); }

    std::vector<SqlRow> query(std::string_view sqlText,
                              const std::vector<SqlValue>& params) override {
        // "$3" would be bound by where it first appears; "?3" is parameter 3 wherever it stands.
        std::string sql(sqlText);
        for (size_t i = 0; i + 1 < sql.size(); ++i)
            if (sql[i] == '$' && sql[i + 1] >= '0' && sql[i + 1] <= '9') sql[i] = '?';
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, nullptr) !=
            SQLITE_OK)
            throw SqlError(std::string("sqlite: ") + sqlite3_errmsg(db_));
        // Finalizes on every way out, including the throws below, whose message is built before
        // unwinding gets here.
        struct Finalize {
            sqlite3_stmt* s;
            ~Finalize() { sqlite3_finalize(s); }
        } fin{st};
        // The count is the highest number used, so a text with only ?1 and ?3 takes 3. SQLite
        // reads an unbound parameter as NULL, so a short list has to be stopped here.
        if (sqlite3_bind_parameter_count(st) != static_cast<int>(params.size()))
            throw SqlError("sqlite: query takes " +
                           std::to_string(sqlite3_bind_parameter_count(st)) +
                           " parameters, given " + std::to_string(params.size()));
        for (size_t i = 0; i < params.size(); ++i) {
            int k = static_cast<int>(i) + 1, rc = SQLITE_OK;
            const SqlValue& v = params[i];
            if (std::holds_alternative<std::nullptr_t>(v))
                rc = sqlite3_bind_null(st, k);
            else if (const auto* n = std::get_if<int64_t>(&v))
                rc = sqlite3_bind_int64(st, k, *n);
            else if (const auto* s = std::get_if<std::string>(&v))
                rc = sqlite3_bind_text(st, k, s->data(), static_cast<int>(s->size()),
                                       SQLITE_TRANSIENT);
            else {
                const auto& b = std::get<Blob>(v).bytes;
                rc = sqlite3_bind_blob(st, k, b.data(), static_cast<int>(b.size()),
                                       SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                throw SqlError(std::string("sqlite: bind: ") + sqlite3_errmsg(db_));
        }
        std::vector<SqlRow> rows;
        for (;;) {
            int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw SqlError(std::string("sqlite: ") + sqlite3_errmsg(db_));
            SqlRow row;
            int n = sqlite3_column_count(st);
            row.columns.reserve(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_NULL:
                        row.columns.emplace_back(nullptr);
                        break;
                    case SQLITE_INTEGER:
                        row.columns.emplace_back(static_cast<int64_t>(sqlite3_column_int64(st, c)));
                        break;
                    case SQLITE_BLOB: {
                        // A zero-length blob comes back as a null pointer, hence the empty string
                        // in its place.
                        const char* p = static_cast<const char*>(sqlite3_column_blob(st, c));
                        row.columns.emplace_back(Blob{std::string(
                            p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, c)))});
                        break;
                    }
                    default: {
                        // Text and floating-point columns both end here, so 1.5 arrives as the
                        // string "1.5". The text must be fetched before the byte count, because
                        // the conversion sets the length.
                        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                        row.columns.emplace_back(std::string(
                            p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, c))));
                    }
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Takes the write lock at once. A plain BEGIN that reads first can fail on turning to write if
    // another connection has written since.
    void begin() override { script("BEGIN IMMEDIATE"); }
    void commit() override { script("COMMIT"); }
    void rollback() noexcept override { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
    void script(std::string_view sql) override {
        // sqlite3_exec needs a terminating zero, which a string_view need not have.
        std::string text(sql);
        char* err = nullptr;
        if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string why = err ? err : "unknown error";
            sqlite3_free(err);
            throw SqlError("sqlite: " + why);
        }
    }

private:
    sqlite3* db_ = nullptr;
};

class SqliteDatabase final : public SqlDatabase {
public:
    explicit SqliteDatabase(std::string path) : path_(std::move(path)) {}
    SqlDialect dialect() const override { return SqlDialect::Sqlite; }
    std::unique_ptr<SqlSession> connect() override {
        return std::make_unique<SqliteSession>(path_);
    }

private:
    std::string path_;
};

}  // namespace

std::unique_ptr<SqlDatabase> openSqliteDatabase(const std::string& path) {
    // SQLite would take an empty name as a request for a temporary database that vanishes on
    // close.
    if (path.empty()) throw SqlError("no database file given");
    // The server writes only its database: anything but a regular file (or nothing yet) at that
    // path is refused before SQLite opens it, so a FIFO cannot block it or a link redirect it.
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw SqlError(path + " is not a regular file");
    // SQLite names its side files by adding to the path, so "runs.db" has "runs.db-wal" beside it.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::string side = path + suffix;
        if (lstat(side.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw SqlError(side + " is not a regular file");
    }
    return std::make_unique<SqliteDatabase>(path);
}

}  // namespace server
