#pragma once
/// A small SQL layer under the board store: one set of queries, two engines. SQLite is the
/// embedded default (`--db FILE`), PostgreSQL the shared store of a fleet (`--db postgresql://…`).
/// Queries number their parameters `$1`, `$2`, … (SQLite reads them as `?1`, `?2`, …); values
/// are always bound, never spliced into the text.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server {

struct Blob {
    std::string bytes;
};

using SqlValue = std::variant<std::nullptr_t, int64_t, std::string, Blob>;

/// Thrown for any failure of the engine (a lost connection, a constraint, a full disk).
struct SqlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// One result row. The PostgreSQL engine hands every column back as text; the accessors
/// convert, so callers read both engines the same way.
struct SqlRow {
    std::vector<SqlValue> columns;

    bool isNull(size_t i) const { return std::holds_alternative<std::nullptr_t>(columns.at(i)); }
    int64_t integer(size_t i) const;
    std::string text(size_t i) const;
    std::string blob(size_t i) const;
};

enum class SqlDialect { Sqlite, Postgres };

/// A connection. Not thread-safe: the store leases each to one request at a time.
class SqlSession {
public:
    virtual ~SqlSession() = default;
    virtual std::vector<SqlRow> query(std::string_view sql,
                                      const std::vector<SqlValue>& params) = 0;
    /// A write transaction: SQLite takes the write lock at once (BEGIN IMMEDIATE), so two
    /// writers never deadlock on an upgrade.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    /// Several statements without parameters (the schema).
    virtual void script(std::string_view sql) = 0;
};

class SqlDatabase {
public:
    virtual ~SqlDatabase() = default;
    virtual SqlDialect dialect() const = 0;
    virtual std::unique_ptr<SqlSession> connect() = 0;
};

/// `postgresql://…` or `postgres://…` is a PostgreSQL URL; anything else is a SQLite file
/// path (created when missing).
std::unique_ptr<SqlDatabase> openSqlDatabase(const std::string& url);
std::unique_ptr<SqlDatabase> openSqliteDatabase(const std::string& path);
std::unique_ptr<SqlDatabase> openPostgresDatabase(const std::string& url);

}  // namespace server
