#pragma once
/// The desktop games client's score file: table `scores(id INTEGER PRIMARY KEY, leaderboard
/// TEXT, player TEXT, score INTEGER, reported_at INTEGER, waiting INTEGER)`, crash-safe as the
/// preference file is, and no score is ever dropped:
///
/// - Every row is read when the file opens. Each change is written in ONE transaction
///   (BEGIN IMMEDIATE … COMMIT, rollback journal, synchronous=FULL) before `add` returns.
/// - A report never waits for another process's lock (a frame must not stall): a write that
///   fails rolls back, keeps the change in memory, warns once, and is retried with the next
///   report and by `saveBeforeExit`, which waits up to `exitBusyMs` for the lock.
/// - New scores that are not in the file yet are also kept in a queue file of our own beside
///   it (`<path>-queue`, replaced atomically after each failed write), so a crash or an exit
///   with the file still locked, full or read-only loses none of them: the next open adds
///   them to the file (a row already there is not added twice) and removes the queue.
/// - A file that cannot be opened now (locked, read-only, disk full) is opened again at the
///   next write. A path that cannot be used at all (not a regular file, a link, its journal
///   not a regular file) or another program's file (`refuseForeignFiles`) is refused and left
///   exactly as it is, journal included; scores are then kept in memory and in the queue.
/// - A damaged score database is moved aside to `<path>.corrupt-YYYYMMDDTHHMMSS` and a fresh
///   one is started.
/// - Opening never throws.

#include <memory>
#include <string>

#include "platform/services/local/ScoreStore.h"

namespace engine {

class SqliteScoreStore final : public ScoreStore {
public:
    enum class OpenStatus {
        Ok,                    ///< the file was opened (or created) and loaded
        RecoveredFromCorrupt,  ///< a damaged file was moved aside; a fresh one is in use
        Deferred,              ///< cannot be opened now (locked, read-only, full): retried
        Refused,               ///< the path cannot be used, or holds another program's file
    };
    struct Options {
        /// Write the open's warning line to stderr (once per process).
        bool warnOnStderr = true;
        /// Write one line to stderr when writes start failing (once per process).
        bool warnOnFailedWrite = true;
        /// A file that is not SQLite, or another program's SQLite database, is refused and
        /// left untouched instead of moved aside.
        bool refuseForeignFiles = false;
        /// How long opening waits for another process's lock (start-up, not a frame).
        int openBusyMs = 200;
        /// How long `saveBeforeExit` waits for it.
        int exitBusyMs = 2000;
    };

    /// Opens (or creates) the score file at `path`; `warning` gets the one line written to
    /// stderr (unless `warnOnStderr` is false) when the file was moved aside or cannot be used.
    static std::unique_ptr<SqliteScoreStore> open(const std::string& path,
                                                  std::string* warning = nullptr,
                                                  bool warnOnStderr = true);
    static std::unique_ptr<SqliteScoreStore> open(const std::string& path, std::string* warning,
                                                  const Options& options);
    ~SqliteScoreStore() override;

    bool saveBeforeExit(std::string& line) override;
    bool persistent() const override;
    std::string saveFailure() const override;
    OpenStatus openStatus() const;
    /// Why the file is not in use, without the path (Deferred, Refused); empty otherwise.
    const std::string& reason() const;
    const std::string& path() const;
    /// The queue file beside it.
    const std::string& queuePath() const;

protected:
    bool save(std::vector<ScoreRow>& rows) override;

private:
    struct Impl;
    explicit SqliteScoreStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
