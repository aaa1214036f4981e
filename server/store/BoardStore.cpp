/*
 * Stores players, submitted runs and leaderboards in SQL tables, and works out ranks from a count
 * of entries per score instead of numbering rows. Calls that touch the database hold a Lease,
 * which draws a connection from the pool guarded by mutex_ and gives it back, or drops it when an
 * exception leaves the call. A submitted run changes runs, bests and score_counts inside one
 * transaction, so the counts keep agreeing with the bests they summarise. Board listings read
 * ordered rows from bests and pass them through ranked, which sums score_counts whenever the score
 * changes.
 */
#include "server/store/BoardStore.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace server {

// The word is stored in runs.status and runFrom compares against it; changing "accepted" here
// alone would make newly stored accepted runs read back as rejected.
const char* toString(RunStatus s) {
    return s == RunStatus::Accepted ? "accepted" : "rejected";
}

namespace {

// Each statement says IF NOT EXISTS, so running this at every start leaves existing tables alone.
// It also means that editing a column here does not alter a table that already exists.
std::string schema(SqlDialect d) {
    const char* blob = d == SqlDialect::Postgres ? "BYTEA" : "BLOB";
    std::string s = R"(
CREATE TABLE IF NOT EXISTS players (
  id TEXT PRIMARY KEY, public_key BLOB NOT NULL UNIQUE, name TEXT NOT NULL,
  created_at BIGINT NOT NULL, last_seen BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS runs (
  id TEXT PRIMARY KEY, player_id TEXT NOT NULL REFERENCES players(id), board TEXT NOT NULL,
  score BIGINT NOT NULL, claimed BIGINT NOT NULL, frames BIGINT NOT NULL, status TEXT NOT NULL,
  reason TEXT NOT NULL, review INTEGER NOT NULL, submitted_at BIGINT NOT NULL,
  replay BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS runs_review ON runs(review, submitted_at);
CREATE TABLE IF NOT EXISTS bests (
  board TEXT NOT NULL, player_id TEXT NOT NULL, score BIGINT NOT NULL, rank_key BIGINT NOT NULL,
  run_id TEXT NOT NULL, achieved_at BIGINT NOT NULL, PRIMARY KEY (board, player_id));
CREATE INDEX IF NOT EXISTS bests_order ON bests(board, rank_key, achieved_at, player_id);
CREATE TABLE IF NOT EXISTS score_counts (
  board TEXT NOT NULL, score BIGINT NOT NULL, n BIGINT NOT NULL, PRIMARY KEY (board, score));
)";
    // Stepping past the inserted word is what ends the loop for SQLite: there BLOB is replaced by
    // BLOB, and searching from the same place would find it again forever.
    for (size_t at = 0; (at = s.find("BLOB", at)) != std::string::npos; at += std::strlen(blob))
        s.replace(at, 4, blob);
    return s;
}

// Reads by position, so the indexes must follow the order of kRunColumns. The replay is not among
// those columns and is fetched separately by replay().
RunRecord runFrom(const SqlRow& r) {
    RunRecord run;
    run.id = r.text(0);
    run.playerId = r.text(1);
    run.board = r.text(2);
    run.score = r.integer(3);
    run.claimed = r.integer(4);
    run.frames = r.integer(5);
    // Any stored word other than "accepted" reads as Rejected.
    run.status = r.text(6) == "accepted" ? RunStatus::Accepted : RunStatus::Rejected;
    run.reason = r.text(7);
    run.review = r.integer(8) != 0;
    run.submittedAt = r.integer(9);
    return run;
}

// Also names the insert columns in recordRun, where the values $1 to $10 follow this order and the
// replay is $11. A new column has to be added in all three places, runFrom included.
constexpr const char* kRunColumns =
    "id, player_id, board, score, claimed, frames, status, reason, review, submitted_at";
// The left join keeps entries without a players row, such as synthetic ones, and gives them an
// empty name. ranked reads columns 0 to 4; rank_key, column 5, is there for around.
constexpr const char* kRowSelect =
    "SELECT b.player_id, COALESCE(p.name, ''), b.score, b.run_id, b.achieved_at, b.rank_key "
    "FROM bests b LEFT JOIN players p ON p.id = b.player_id ";

}  // namespace

/// A connection for the length of one call, handed back to the pool after it.
class BoardStore::Lease {
public:
    explicit Lease(BoardStore& store)
        : store_(store), session_(store.acquire()), unwinding_(std::uncaught_exceptions()) {}
    /// A connection whose call failed is closed rather than reused: it may be broken.
    ~Lease() {
        // Comparing with the count taken at construction, rather than with zero, keeps a lease
        // made while another exception is already unwinding from discarding a healthy connection.
        if (std::uncaught_exceptions() > unwinding_) session_.reset();
        store_.release(std::move(session_));
    }
    SqlSession& operator*() { return *session_; }
    SqlSession* operator->() { return session_.get(); }

private:
    BoardStore& store_;
    std::unique_ptr<SqlSession> session_;
    int unwinding_;
};

// The pool size is raised to at least 1, since with 0 acquire would wait forever. The schema runs
// through an ordinary lease, so the connection it opens stays in the pool for later calls.
BoardStore::BoardStore(std::unique_ptr<SqlDatabase> db, int poolSize)
    : db_(std::move(db)), poolSize_(std::max(1, poolSize)) {
    Lease s(*this);
    s->script(schema(db_->dialect()));
}

BoardStore::~BoardStore() = default;

// Reuses an idle connection if there is one, opens a new one while fewer than poolSize_ exist, and
// otherwise blocks until release or a failed connect signals freed_. There is no timeout.
std::unique_ptr<SqlSession> BoardStore::acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || open_ < poolSize_; });
    if (!idle_.empty()) {
        auto s = std::move(idle_.back());
        idle_.pop_back();
        return s;
    }
    // The slot is claimed before the lock is dropped, so other threads cannot exceed poolSize_
    // while this one connects, and a slow connect does not hold up the rest of the pool.
    ++open_;
    lock.unlock();
    try {
        return db_->connect();
    } catch (...) {
        std::lock_guard again(mutex_);
        // The Lease was never constructed, so its destructor will not call release; the slot has
        // to be given back here and a waiter woken to try in its place.
        --open_;
        freed_.notify_one();
        throw;
    }
}

// A null session means the lease closed its connection: the slot is freed instead, and the woken
// waiter may open a fresh one.
void BoardStore::release(std::unique_ptr<SqlSession> s) {
    std::lock_guard lock(mutex_);
    if (s)
        idle_.push_back(std::move(s));
    else
        --open_;
    freed_.notify_one();
}

PlayerRecord BoardStore::upsertPlayer(const std::string& id, const std::string& publicKey,
                                      const std::string& name, int64_t now) {
    Lease s(*this);
    // On a known id only the name and last_seen change; public_key and created_at keep their first
    // values. A new id with a key that is already registered breaks the UNIQUE constraint and
    // throws instead.
    s->query(
        "INSERT INTO players (id, public_key, name, created_at, last_seen) "
        "VALUES ($1, $2, $3, $4, $4) "
        "ON CONFLICT (id) DO UPDATE SET name = excluded.name, last_seen = excluded.last_seen",
        {id, Blob{publicKey}, name, now});
    return *player(id);
}

std::optional<PlayerRecord> BoardStore::player(const std::string& id) {
    Lease s(*this);
    auto rows =
        s->query("SELECT id, public_key, name, created_at FROM players WHERE id = $1", {id});
    if (rows.empty()) return std::nullopt;
    return PlayerRecord{rows[0].text(0), rows[0].blob(1), rows[0].text(2), rows[0].integer(3)};
}

// Inserts the run, then updates the best and the score counts if it was accepted. A rejected run
// is stored but leaves the board untouched.
SubmitOutcome BoardStore::recordRun(const RunRecord& run, const std::string& replay) {
    Lease s(*this);
    try {
        s->begin();
        // Locks the player's row first: two submissions of one player queue here, so their
        // bests cannot cross.
        s->query("UPDATE players SET last_seen = $2 WHERE id = $1",
                 {run.playerId, run.submittedAt});
        auto inserted =
            s->query(std::string("INSERT INTO runs (") + kRunColumns +
                         ", replay) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
                         "ON CONFLICT (id) DO NOTHING RETURNING id",
                     {run.id, run.playerId, run.board, run.score, run.claimed, run.frames,
                      std::string(toString(run.status)), run.reason, int64_t{run.review ? 1 : 0},
                      run.submittedAt, Blob{replay}});
        // No returned id means the run is already stored. The rollback also undoes the last_seen
        // update, and the reply carries the stored run, not the one passed in.
        if (inserted.empty()) {
            s->rollback();
            auto stored = s->query(
                std::string("SELECT ") + kRunColumns + " FROM runs WHERE id = $1", {run.id});
            if (stored.empty()) throw SqlError("run " + run.id + " vanished");
            return {true, runFrom(stored[0])};
        }
        if (run.status == RunStatus::Accepted) {
            auto best = s->query("SELECT score FROM bests WHERE board = $1 AND player_id = $2",
                                 {run.board, run.playerId});
            // Adds to a score's count, creating the row on first use. A count that falls to 0
            // stays as a row and adds nothing to the sums.
            auto bump = [&](int64_t score, int64_t by) {
                s->query(
                    "INSERT INTO score_counts (board, score, n) VALUES ($1, $2, $3) "
                    "ON CONFLICT (board, score) DO UPDATE SET n = score_counts.n + excluded.n",
                    {run.board, score, by});
            };
            if (best.empty()) {
                s->query(
                    "INSERT INTO bests (board, player_id, score, rank_key, run_id, achieved_at) "
                    "VALUES ($1, $2, $3, $4, $5, $6)",
                    {run.board, run.playerId, run.score, -run.score, run.id, run.submittedAt});
                bump(run.score, 1);
            } else if (int64_t old = best[0].integer(0); run.score > old) {
                s->query(
                    "UPDATE bests SET score = $3, rank_key = $4, run_id = $5, achieved_at = $6 "
                    "WHERE board = $1 AND player_id = $2",
                    {run.board, run.playerId, run.score, -run.score, run.id, run.submittedAt});
                // Counts change in ascending score order in every transaction, so two of them
                // never wait on each other's rows.
                bump(old, -1);
                bump(run.score, 1);
            }
        }
        s->commit();
        return {false, run};
    } catch (...) {
        // rollback is noexcept, so the original error is the one rethrown; the lease then closes
        // the connection.
        s->rollback();
        throw;
    }
}

std::optional<RunRecord> BoardStore::run(const std::string& id) {
    Lease s(*this);
    auto rows = s->query(std::string("SELECT ") + kRunColumns + " FROM runs WHERE id = $1", {id});
    if (rows.empty()) return std::nullopt;
    return runFrom(rows[0]);
}

std::optional<std::string> BoardStore::replay(const std::string& runId) {
    Lease s(*this);
    auto rows = s->query("SELECT replay FROM runs WHERE id = $1", {runId});
    if (rows.empty()) return std::nullopt;
    return rows[0].blob(0);
}

// Counts strictly higher entries, so ties share a rank. With one entry at 90 and two at 80, a
// score of 80 gets 1 + 1 = 2 and a score of 70 gets 1 + 3 = 4.
int64_t BoardStore::rankOf(SqlSession& s, const std::string& board, int64_t score) {
    auto rows =
        s.query("SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE board = $1 AND score > $2",
                {board, score});
    return 1 + rows.at(0).integer(0);
}

// Expects rows in board order, so that equal scores are adjacent and cost one rankOf query between
// them.
std::vector<BoardRow> BoardStore::ranked(SqlSession& s, const std::string& board,
                                         std::vector<SqlRow> rows) {
    std::vector<BoardRow> out;
    out.reserve(rows.size());
    int64_t lastScore = 0, lastRank = 0;
    for (const SqlRow& r : rows) {
        BoardRow row{0, r.text(0), r.text(1), r.integer(2), r.text(3), r.integer(4)};
        // The out.empty() test matters when the first score is 0, which equals the initial
        // lastScore and would otherwise be given rank 0.
        if (out.empty() || row.score != lastScore) lastRank = rankOf(s, board, row.score);
        row.rank = lastRank;
        lastScore = row.score;
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<BoardRow> BoardStore::top(const std::string& board, int n) {
    Lease s(*this);
    auto rows =
        s->query(std::string(kRowSelect) +
                     "WHERE b.board = $1 ORDER BY b.rank_key, b.achieved_at, b.player_id LIMIT $2",
                 {board, int64_t{n}});
    return ranked(*s, board, std::move(rows));
}

// Returns nothing when the player has no entry on the board.
std::vector<BoardRow> BoardStore::around(const std::string& board, const std::string& playerId,
                                         int n) {
    Lease s(*this);
    auto me = s->query(std::string(kRowSelect) + "WHERE b.board = $1 AND b.player_id = $2",
                       {board, playerId});
    if (me.empty()) return {};
    SqlValue key = me[0].integer(5), at = me[0].integer(4);
    // Sorted backwards so that LIMIT keeps the rows nearest the player. For the player in place 5
    // and n = 2 this yields places 4 and 3, which are reversed below to give 3, 4, 5, 6, 7. As
    // rank_key is the negated score, all three sort columns ascend and one row comparison covers
    // them.
    auto above = s->query(
        std::string(kRowSelect) +
            "WHERE b.board = $1 AND (b.rank_key, b.achieved_at, b.player_id) < ($2, $3, $4) "
            "ORDER BY b.rank_key DESC, b.achieved_at DESC, b.player_id DESC LIMIT $5",
        {board, key, at, playerId, int64_t{n}});
    auto below = s->query(
        std::string(kRowSelect) +
            "WHERE b.board = $1 AND (b.rank_key, b.achieved_at, b.player_id) > ($2, $3, $4) "
            "ORDER BY b.rank_key, b.achieved_at, b.player_id LIMIT $5",
        {board, key, at, playerId, int64_t{n}});
    std::vector<SqlRow> rows(above.rbegin(), above.rend());
    rows.push_back(std::move(me[0]));
    for (auto& r : below) rows.push_back(std::move(r));
    return ranked(*s, board, std::move(rows));
}

std::optional<BoardRow> BoardStore::standing(const std::string& board,
                                             const std::string& playerId) {
    Lease s(*this);
    auto me = s->query(std::string(kRowSelect) + "WHERE b.board = $1 AND b.player_id = $2",
                       {board, playerId});
    if (me.empty()) return std::nullopt;
    return ranked(*s, board, std::move(me)).at(0);
}

// Each best is counted once under its score, so the sum is the number of players on the board.
int64_t BoardStore::entries(const std::string& board) {
    Lease s(*this);
    return s->query("SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE board = $1", {board})
        .at(0)
        .integer(0);
}

std::vector<RunRecord> BoardStore::reviewList(int n) {
    Lease s(*this);
    auto rows = s->query(std::string("SELECT ") + kRunColumns +
                             " FROM runs WHERE review = 1 ORDER BY submitted_at DESC, id LIMIT $1",
                         {int64_t{n}});
    std::vector<RunRecord> out;
    for (const auto& r : rows) out.push_back(runFrom(r));
    return out;
}

void BoardStore::loadSynthetic(const std::string& board, int64_t count, int64_t maxScore) {
    Lease s(*this);
    s->begin();
    try {
        // A recursive series both engines run; the multiplier scatters the scores so the
        // board's order is not its insertion order.
        s->query(
            "INSERT INTO bests (board, player_id, score, rank_key, run_id, achieved_at) "
            "WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < $2) "
            "SELECT $1, 'syn' || i, (i * 2654435761) % $3, -((i * 2654435761) % $3), 'synthetic', "
            "i "
            "FROM seq",
            {board, count, maxScore});
        // Counts are recomputed from the whole board, so a conflict overwrites n here, where
        // recordRun adds to it.
        s->query(
            "INSERT INTO score_counts (board, score, n) "
            "SELECT board, score, COUNT(*) FROM bests WHERE board = $1 GROUP BY board, score "
            "ON CONFLICT (board, score) DO UPDATE SET n = excluded.n",
            {board});
        s->commit();
    } catch (...) {
        s->rollback();
        throw;
    }
}

}  // namespace server
