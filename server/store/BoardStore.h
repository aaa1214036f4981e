#pragma once
/// The score server's one shared state: players, every submitted run (kept, accepted or not,
/// with its replay) and the boards. Ranking never scans a board: scores are small integers, so
/// each board keeps a count of entries per score, and a rank is one plus the entries above —
/// a sum over at most a few thousand distinct scores, whatever the board's size. Equal scores
/// share a rank and are listed by who reached them first.
///
/// Thread-safe: each call leases a connection of its own from a small pool.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/store/Sql.h"

namespace server {

struct PlayerRecord {
    std::string id;         ///< hex, derived from the public key
    std::string publicKey;  ///< 32 raw bytes (Ed25519)
    std::string name;
    int64_t createdAt = 0;  ///< Unix seconds
};

enum class RunStatus { Accepted, Rejected };

struct RunRecord {
    std::string id;  ///< hex SHA-256 of the replay's bytes: the same replay is one run
    std::string playerId;
    std::string board;    ///< "all" or "daily:YYYY-MM-DD"
    int64_t score = 0;    ///< what the server's re-simulation reached
    int64_t claimed = 0;  ///< what the replay says it reached
    int64_t frames = 0;
    RunStatus status = RunStatus::Accepted;
    std::string reason;   ///< why it was refused, or why an accepted run is up for review
    bool review = false;  ///< on the review list (refused, or timing beyond the player model)
    int64_t submittedAt = 0;
};

struct BoardRow {
    int64_t rank = 0;
    std::string playerId;
    std::string name;
    int64_t score = 0;
    std::string runId;
    int64_t achievedAt = 0;
};

struct SubmitOutcome {
    bool duplicate = false;  ///< the replay had been submitted before; `run` is the stored one
    RunRecord run;
};

class BoardStore {
public:
    /// Creates the schema when missing. `poolSize` bounds the open connections.
    BoardStore(std::unique_ptr<SqlDatabase> db, int poolSize);
    ~BoardStore();

    SqlDialect dialect() const { return db_->dialect(); }

    /// Registers the key, or renames the player it already belongs to.
    PlayerRecord upsertPlayer(const std::string& id, const std::string& publicKey,
                              const std::string& name, int64_t now);
    std::optional<PlayerRecord> player(const std::string& id);

    /// Stores the run with its replay and, when accepted, raises the player's best on its
    /// board; all in one transaction, synced before it returns.
    SubmitOutcome recordRun(const RunRecord& run, const std::string& replay);
    std::optional<RunRecord> run(const std::string& id);
    std::optional<std::string> replay(const std::string& runId);

    std::vector<BoardRow> top(const std::string& board, int n);
    /// Up to `n` rows on each side of the player, the player's own row between them.
    std::vector<BoardRow> around(const std::string& board, const std::string& playerId, int n);
    std::optional<BoardRow> standing(const std::string& board, const std::string& playerId);
    int64_t entries(const std::string& board);
    std::vector<RunRecord> reviewList(int n);

    /// Loads `count` synthetic best entries (players "syn1", "syn2", …) straight into an empty
    /// board, with scores spread over 0 … `maxScore` - 1: the rank benchmark's data.
    void loadSynthetic(const std::string& board, int64_t count, int64_t maxScore);

private:
    class Lease;
    std::unique_ptr<SqlSession> acquire();
    void release(std::unique_ptr<SqlSession> s);
    int64_t rankOf(SqlSession& s, const std::string& board, int64_t score);
    std::vector<BoardRow> ranked(SqlSession& s, const std::string& board, std::vector<SqlRow> rows);

    std::unique_ptr<SqlDatabase> db_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<SqlSession>> idle_;
    int open_ = 0;
    int poolSize_;
};

const char* toString(RunStatus s);

}  // namespace server
