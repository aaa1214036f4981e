#pragma once
/// Finished runs waiting for the score server: each run's replay file, kept until the server
/// has given its final answer, so a score is never lost while the game is offline. This base
/// keeps them in memory; the SQLite form (sqlite/SqliteSubmissionQueue.h) writes each one to
/// the score file before `add` returns and deletes it there once answered.
///
/// Thread-safe: the game adds on its main thread, the network worker takes and removes. A run
/// that could not be written stays in memory and is written with the next change that can.
/// Also keeps the client's text settings (the server's address), which the SQLite form
/// stores beside the runs.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Submission {
    int64_t key = 0;    ///< unique in this queue's life
    int64_t rowId = 0;  ///< the file's row id once written
    std::string replay;
    int64_t queuedAt = 0;  ///< Unix seconds
    int32_t claimed = 0;   ///< the score the replay says it reached
    bool saved = false;    ///< written to the file
};

class SubmissionQueue {
public:
    /// Most runs kept: a full queue gives up its lowest claimed score for a higher one.
    static constexpr size_t kMaxRuns = 500;

    virtual ~SubmissionQueue() = default;

    /// Queues a run; false when a full queue holds only better runs (this one is not kept).
    bool add(std::string replay, int32_t claimed, int64_t now);
    /// Drops a run the server has answered for good.
    void remove(int64_t key);
    /// The waiting runs, oldest first (copies: the worker sends them outside the lock).
    std::vector<Submission> pending() const;
    size_t size() const;

    /// A text setting, or nullopt when unset.
    std::optional<std::string> setting(const std::string& key) const;
    /// Sets (or, with nullopt, clears) a text setting.
    void setSetting(const std::string& key, const std::optional<std::string>& value);

    /// Writes what could not be written yet; true when nothing is left unsaved, else false
    /// with `line` set (one line: what was kept and where).
    bool saveBeforeExit(std::string& line);
    /// False when the runs live in memory only.
    virtual bool persistent() const { return false; }

protected:
    /// Writes run `s` (setting `s.saved` and its row id); false leaves it for the next try.
    virtual bool write(Submission& s) {
        s.saved = true;
        return true;
    }
    virtual void erase(const Submission& s) { (void)s; }
    virtual void writeSetting(const std::string& key, const std::optional<std::string>& value) {
        (void)key;
        (void)value;
    }
    /// Called with the lock held: every unsaved run gets another try.
    void writeUnsaved();

    mutable std::mutex mutex_;
    std::vector<Submission> runs_;
    std::vector<std::pair<std::string, std::string>> settings_;
    int64_t nextKey_ = 1;
};

}  // namespace engine
