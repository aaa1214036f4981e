#pragma once
/// The desktop games client's leaderboard rows: every score reported, by whom and when, and
/// whether it still waits for a sign-in to be published. This base keeps the rows in memory;
/// the SQLite form (sqlite/SqliteScoreStore.h) also writes each change to its file before
/// returning, so a report is never lost to a crash once `add` returned. A change that cannot
/// be written stays in memory and is written with the next change that can, or by `flush`.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct ScoreRow {
    int64_t id = 0;  ///< the file's row id; 0 until written
    std::string leaderboard;
    std::string player;
    int64_t score = 0;
    int64_t reportedAt = 0;  ///< seconds since 1970 on the device's wall clock
    bool waiting = false;    ///< reported while signed out; not on the leaderboard yet
    bool dirty = true;       ///< changed since it was last written
};

class ScoreStore {
public:
    virtual ~ScoreStore() = default;

    /// Every report so far, oldest first.
    const std::vector<ScoreRow>& rows() const { return rows_; }
    void add(ScoreRow row);
    /// Publishes `player`'s waiting reports (a sign-in succeeded); returns how many.
    int publishWaiting(const std::string& player);
    /// Rows changed since they were last written.
    size_t unsaved() const;

    /// The last save, before the process ends: writes what could not be written so far,
    /// waiting longer for a lock than a report does. True when nothing is left unsaved;
    /// otherwise false with `line` set (one line, no program name: what was kept and where).
    virtual bool saveBeforeExit(std::string& line) {
        (void)line;
        return true;
    }

    /// False when the rows live in memory only.
    virtual bool persistent() const { return false; }
    /// Why changes are not being saved, in a few words; empty while saving works.
    virtual std::string saveFailure() const { return {}; }

protected:
    /// Writes every dirty row (new ones get their id) and clears their flags; false leaves
    /// them dirty for the next try. The memory store has nothing to write.
    virtual bool save(std::vector<ScoreRow>& rows);
    std::vector<ScoreRow> rows_;
};

}  // namespace engine
