#pragma once
/// The desktop games client's score file: table `scores(id INTEGER PRIMARY KEY, leaderboard
/// TEXT, player TEXT, score INTEGER, reported_at INTEGER, waiting INTEGER)`, crash-safe as the
/// preference file is:
///
/// - Every row is read when the file opens. Each change is written in ONE transaction
///   (BEGIN IMMEDIATE … COMMIT, rollback journal, synchronous=FULL) before `add` returns.
/// - A write that fails rolls back, keeps the change in memory and warns once; the next change
///   writes it too.
/// - A file that is not a usable score database is moved aside to
///   `<path>.corrupt-YYYYMMDDTHHMMSS` and a fresh one is started.
/// - A path where no database can be written leaves the rows in memory, with one warning.
///   Opening never throws.

#include <memory>
#include <string>

#include "platform/services/local/ScoreStore.h"

namespace engine {

class SqliteScoreStore final : public ScoreStore {
public:
    /// Opens (or creates) the score file at `path`; `warning` gets the one line written to
    /// stderr (unless `warnOnStderr` is false) when the file was moved aside or cannot be used.
    static std::unique_ptr<SqliteScoreStore> open(const std::string& path,
                                                  std::string* warning = nullptr,
                                                  bool warnOnStderr = true);
    ~SqliteScoreStore() override;

    bool persistent() const override;
    std::string saveFailure() const override;
    const std::string& path() const;

protected:
    bool save(std::vector<ScoreRow>& rows) override;

private:
    struct Impl;
    explicit SqliteScoreStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
