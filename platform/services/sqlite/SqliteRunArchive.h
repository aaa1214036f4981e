#pragma once
/// The run archive in the score file, beside the scores: table `runs(id INTEGER PRIMARY KEY,
/// mode INTEGER, seed INTEGER, score INTEGER, finished_at INTEGER, replay BLOB)`, written as
/// safely as the preferences are:
///
/// - Every kept run is read when the file opens. A finished run and the runs it pushes out are
///   written in ONE transaction (BEGIN IMMEDIATE … COMMIT, rollback journal,
///   synchronous=FULL) before `add` returns: the file holds the old set or the new one, never
///   a part, whatever a crash or a full disk does meanwhile.
/// - `add` never waits for another process's lock (it runs in a frame): a write that fails
///   rolls back, keeps the run in memory, warns once, and is retried with the next run and by
///   `saveBeforeExit`, which waits up to `exitBusyMs`.
/// - The score store opens the file first and owns its recovery (a damaged file moved aside,
///   another program's file refused): open the archive only on a file the score store uses.
///   The `runs` table is made only in a file that already holds the `scores` table; a file
///   that cannot be used now is opened again at the next write. A `runs` of another shape is
///   left alone and the runs stay in memory.
/// - Opening never throws.

#include <memory>
#include <string>

#include "platform/services/local/RunArchive.h"

namespace engine {

class SqliteRunArchive final : public RunArchive {
public:
    struct Options {
        /// Write one line to stderr when writes start failing (once per process).
        bool warnOnFailedWrite = true;
        /// How long opening waits for another process's lock (start-up, not a frame).
        int openBusyMs = 200;
        /// How long `saveBeforeExit` waits for it.
        int exitBusyMs = 2000;
    };

    /// Opens the archive in the score file at `path`; `warning` gets why it cannot be used
    /// now (empty when it can).
    static std::unique_ptr<SqliteRunArchive> open(const std::string& path, std::string* warning,
                                                  const Options& options);
    ~SqliteRunArchive() override;

    bool saveBeforeExit(std::string& line) override;
    bool persistent() const override;
    std::string saveFailure() const override;
    const std::string& path() const;

protected:
    bool save() override;

private:
    struct Impl;
    explicit SqliteRunArchive(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
