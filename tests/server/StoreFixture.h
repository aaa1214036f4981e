#pragma once
// The board store on each engine the server runs on: a SQLite file in a temporary folder, and
// the PostgreSQL server the test run started (pg_fixture.sh; its URL file is named by
// DUOHOP_TEST_PG_URL_FILE). Each test gets an empty store.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "server/store/BoardStore.h"

namespace servertest {

enum class Engine { Sqlite, Postgres };

inline std::string engineName(const testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}
/// Test names say the engine, not its bytes.
inline void PrintTo(Engine e, std::ostream* os) {
    *os << (e == Engine::Sqlite ? "SQLite" : "PostgreSQL");
}

/// The PostgreSQL URL of this test run; fails the test when there is none.
inline std::string postgresUrl() {
    const char* file = std::getenv("DUOHOP_TEST_PG_URL_FILE");
    if (!file) {
        ADD_FAILURE()
            << "DUOHOP_TEST_PG_URL_FILE is not set (run through ctest, which starts PostgreSQL)";
        return {};
    }
    std::ifstream in(file);
    std::string url;
    std::getline(in, url);
    if (url.empty()) ADD_FAILURE() << "no PostgreSQL URL in " << file;
    return url;
}

/// A database of one test's own on the test run's PostgreSQL server, dropped afterwards, so
/// tests that run at once never see each other's rows.
class ScratchPostgres {
public:
    ScratchPostgres() {
        base_ = postgresUrl();
        static int serial = 0;
        name_ = "t" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        admin_ = server::openPostgresDatabase(base_);
        admin_->connect()->script("CREATE DATABASE " + name_);
        url_ = base_;
        url_.replace(url_.find("/duohop?"), 8, "/" + name_ + "?");
    }
    ~ScratchPostgres() {
        try {
            admin_->connect()->script("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    const std::string& url() const { return url_; }

private:
    std::string base_, name_, url_;
    std::unique_ptr<server::SqlDatabase> admin_;
};

/// Where a test's store lives: a SQLite file in `dir`, or a scratch PostgreSQL database.
class StoreLocation {
public:
    StoreLocation(Engine engine, const std::filesystem::path& dir) {
        if (engine == Engine::Postgres) pg_ = std::make_unique<ScratchPostgres>();
        url_ = pg_ ? pg_->url() : (dir / "scores.db").string();
    }
    const std::string& url() const { return url_; }
    std::unique_ptr<server::BoardStore> open(int pool = 8) const {
        return std::make_unique<server::BoardStore>(server::openSqlDatabase(url_), pool);
    }

private:
    std::unique_ptr<ScratchPostgres> pg_;
    std::string url_;
};

class TempDir {
public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "duohop-server-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace servertest
