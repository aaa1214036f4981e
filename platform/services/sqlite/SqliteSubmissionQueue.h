#pragma once
/// The runs waiting for the score server, in the score file beside the scores: tables
/// `submissions(id INTEGER PRIMARY KEY, replay BLOB, claimed INTEGER, queued_at INTEGER)` and
/// `client_settings(key TEXT PRIMARY KEY, value TEXT)`, written as the scores are (one
/// transaction per change, rollback journal, synchronous=FULL, every value a bound parameter).
///
/// - Opened only on a score file the score store already uses (its `scores` table is there),
///   so the file never holds our tables without the scores and is never taken for another
///   program's.
/// - Adding a run never waits for another process's lock (a frame must not stall): a write
///   that fails keeps the run in memory and is retried with the next change and at exit.
/// - A row that cannot be a replay of ours (empty, larger than the server takes) is dropped
///   when the file is read.

#include <memory>
#include <string>

#include "platform/services/local/SubmissionQueue.h"

namespace engine {

class SqliteSubmissionQueue final : public SubmissionQueue {
public:
    /// Opens the queue in the score file at `path`; null with `why` set when it cannot be
    /// used (the runs then wait in memory).
    static std::unique_ptr<SqliteSubmissionQueue> open(const std::string& path, std::string& why);
    ~SqliteSubmissionQueue() override;

    bool persistent() const override { return true; }

protected:
    bool write(Submission& s) override;
    void erase(const Submission& s) override;
    void writeSetting(const std::string& key, const std::optional<std::string>& value) override;

private:
    struct Impl;
    explicit SqliteSubmissionQueue(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
