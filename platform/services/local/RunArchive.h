#pragma once
/// The player's runs as replays: every finished run is offered with `add`, and the archive
/// keeps the last `kRecentRuns` of them, the best normal run and the best daily run of the
/// newest daily track, dropping the rest. This base keeps the runs in memory; the SQLite form
/// (sqlite/SqliteRunArchive.h) writes each run, and the runs it drops, in ONE transaction of
/// the score file before `add` returns, so a run kept once is never lost to a crash or a
/// failed write. A run that cannot be written stays in memory (and is shown) and is written
/// with the next run that can, or by `saveBeforeExit`.
///
/// Readers (the home screen's best, the ghost) take what they
/// need by mode; the replay bytes are the `.dhr` file as `encodeReplay` writes it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

/// The same values as the replay's mode byte.
enum class RunMode : uint8_t { Normal = 0, Daily = 1 };

struct ArchivedRun {
    int64_t id = 0;  ///< the file's row id, increasing with every run; 0 until written
    RunMode mode = RunMode::Normal;
    uint32_t seed = 0;  ///< the track's seed (a daily run: the day's seed)
    int64_t score = 0;
    int64_t finishedAt = 0;  ///< seconds since 1970 (UTC) when the run ended
    std::string replay;      ///< the run's replay file, from launch to the run's last frame
};

class RunArchive {
public:
    static constexpr size_t kRecentRuns = 20;
    /// A replay larger than this is not kept (the reader refuses them anyway).
    static constexpr size_t kMaxReplayBytes = 4u << 20;

    virtual ~RunArchive() = default;

    /// Keeps a finished run (its id is set from here on) and drops what is no longer kept.
    /// Listeners hear of it after it was stored (or failed to be). False when the run was
    /// refused (an empty or oversized replay).
    bool add(ArchivedRun run);
    /// Every run kept, oldest first (ids increase).
    const std::vector<ArchivedRun>& runs() const { return runs_; }
    /// The best run of `mode` (the earlier on a tie); for Daily, of the newest daily track.
    /// Null when there is none.
    const ArchivedRun* best(RunMode mode) const;
    /// The best daily run on the track of `seed`; null when none is kept.
    const ArchivedRun* bestDaily(uint32_t seed) const;
    /// The last `kRecentRuns` runs, newest first.
    std::vector<const ArchivedRun*> recent() const;

    /// Called with every run `add` kept, on the caller's thread (the frame's).
    using Listener = std::function<void(const ArchivedRun&)>;
    void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

    /// Runs changed since they were last written (added, or dropped but still in the file).
    size_t unsaved() const;
    /// The last save before the process ends, waiting longer for a lock than `add` does. True
    /// when nothing is left unsaved; otherwise false with `line` set (one line, no program
    /// name).
    virtual bool saveBeforeExit(std::string& line) {
        (void)line;
        return true;
    }
    /// False when the runs live in memory only.
    virtual bool persistent() const { return false; }
    /// Why runs are not being saved, in a few words; empty while saving works.
    virtual std::string saveFailure() const { return {}; }

protected:
    /// Writes the runs with id 0 (setting their ids) and deletes `dropped_` in one step;
    /// false leaves both for the next try. The memory archive numbers the runs itself.
    virtual bool save();
    /// Which runs stay: the recent ones and the bests (indices into `runs_`).
    std::vector<bool> keptMask() const;
    /// Drops the runs no longer kept (those in the file go to `dropped_`).
    void prune();

    std::vector<ArchivedRun> runs_;
    /// Ids of dropped runs still in the file.
    std::vector<int64_t> dropped_;
    int64_t nextMemoryId_ = 1;

private:
    std::vector<Listener> listeners_;
};

}  // namespace engine
