/*
 * Runs the store's SQL on PostgreSQL through libpqxx. Opening the database makes one trial
 * connection, after which each connect call yields a session with a connection of its own. A
 * session sends queries through the open transaction between begin and commit or rollback, and
 * commits them one by one otherwise. Library errors from connecting, querying and committing are
 * rethrown as SqlError, so callers need no knowledge of libpqxx.
 */
#include <optional>
#include <pqxx/pqxx>

#include "server/store/Sql.h"

namespace server {
namespace {

const char kHex[] = "0123456789abcdef";

class PgSession final : public SqlSession {
public:
    // The try wraps the initialiser list because conn_ connects there, before the constructor's
    // body begins.
    explicit PgSession(const std::string& url) try : conn_(url) {
    } catch (const std::exception& e) {
        throw SqlError(std::string("postgresql: cannot connect: ") + e.what());
    }

    std::vector<SqlRow> query(std::string_view sql, const std::vector<SqlValue>& params) override {
        // Every value goes as a text parameter (bytea in its "\x" hex form), so the server
        // infers each type from where the parameter stands.
        std::vector<std::string> text(params.size());
        std::vector<const char*> ptrs(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            const SqlValue& v = params[i];
            // The pointer stays null, which sends SQL NULL; an empty string has a non-null pointer
            // and stays distinct from it.
            if (std::holds_alternative<std::nullptr_t>(v)) continue;
            if (const auto* n = std::get_if<int64_t>(&v))
                text[i] = std::to_string(*n);
            else if (const auto* s = std::get_if<std::string>(&v))
                text[i] = *s;
            else {
                const std::string& b = std::get<Blob>(v).bytes;
                text[i].reserve(2 + 2 * b.size());
                text[i] = "\\x";
                // Unsigned, so the shift gives an index from 0 to 15 even for bytes of 0x80 and
                // above. The bytes 0A FF become \x0aff.
                for (unsigned char c : b) {
                    text[i].push_back(kHex[c >> 4]);
                    text[i].push_back(kHex[c & 15]);
                }
            }
            ptrs[i] = text[i].c_str();
        }
        try {
            pqxx::result r;
            std::string q(sql);
            // libpqxx allows one transaction object on a connection at a time, so while work_ is
            // open its queries must go through it.
            if (work_) {
                r = work_->exec_params(q, pqxx::prepare::make_dynamic_params(ptrs));
            } else {
                pqxx::nontransaction once(conn_);
                r = once.exec_params(q, pqxx::prepare::make_dynamic_params(ptrs));
            }
            std::vector<SqlRow> rows;
            rows.reserve(r.size());
            for (const auto& row : r) {
                SqlRow out;
                out.columns.reserve(row.size());
                for (const auto& field : row) {
                    if (field.is_null())
                        out.columns.emplace_back(nullptr);
                    else
                        out.columns.emplace_back(std::string(field.c_str(), field.size()));
                }
                rows.push_back(std::move(out));
            }
            return rows;
        } catch (const std::exception& e) {
            throw SqlError(std::string("postgresql: ") + e.what());
        }
    }

    void begin() override {
        try {
            work_.emplace(conn_);
        } catch (const std::exception& e) {
            throw SqlError(std::string("postgresql: ") + e.what());
        }
    }
    // Needs a begin before it, as work_ is used without a check.
    void commit() override {
        try {
            work_->commit();
            work_.reset();
        } catch (const std::exception& e) {
            // Drops the failed transaction, so the caller's rollback finds nothing left to abort.
            work_.reset();
            throw SqlError(std::string("postgresql: commit: ") + e.what());
        }
    }
    // Does nothing when no transaction is open, so it may follow a failed begin, a failed commit
    // or an earlier rollback.
    void rollback() noexcept override {
        try {
            if (work_) work_->abort();
        } catch (...) {
        }
        work_.reset();
    }
    void script(std::string_view sql) override {
        try {
            // Sent without parameters, since PostgreSQL accepts several statements in one string
            // only that way.
            pqxx::nontransaction once(conn_);
            once.exec(std::string(sql));
        } catch (const std::exception& e) {
            throw SqlError(std::string("postgresql: ") + e.what());
        }
    }

private:
    pqxx::connection conn_;
    // Declared after conn_ so that it is destroyed first: a transaction must end before its
    // connection closes.
    std::optional<pqxx::work> work_;
};

class PgDatabase final : public SqlDatabase {
public:
    explicit PgDatabase(std::string url) : url_(std::move(url)) {}
    SqlDialect dialect() const override { return SqlDialect::Postgres; }
    std::unique_ptr<SqlSession> connect() override { return std::make_unique<PgSession>(url_); }

private:
    std::string url_;
};

}  // namespace

std::unique_ptr<SqlDatabase> openPostgresDatabase(const std::string& url) {
    auto db = std::make_unique<PgDatabase>(url);
    db->connect();  // fail at start-up, not at the first request
    return db;
}

}  // namespace server
