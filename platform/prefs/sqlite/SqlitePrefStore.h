#pragma once
/// Preferences kept in one SQLite file, table `prefs(key TEXT PRIMARY KEY, value INTEGER NOT
/// NULL)`.
///
/// - Every row is read into memory when the store opens; reads never touch the file.
/// - `setInt` updates memory at once and marks the key pending; nothing is written until
///   `flush`, which upserts every pending value in ONE transaction (BEGIN IMMEDIATE … COMMIT,
///   rollback journal, synchronous=FULL), so the values land together or not at all, and are
///   on disk when it returns. Before COMMIT every value is read back, so a trigger in the file
///   that drops or changes a write without an error fails the flush like one that raises an
///   error. A flush with nothing pending does nothing. A failed flush rolls back, keeps the
///   values pending (a later flush retries them), warns once on stderr and sets
///   `saveFailure()` until a flush succeeds.
/// - The destructor does NOT flush: values set since the last flush are lost, exactly as on a
///   crash. Call `flush` at the points where progress must be kept.
/// - Opening a file that is not a usable preference database (not SQLite, corrupt, or a
///   `prefs` table that cannot be used) moves it aside to `<path>.corrupt-YYYYMMDDTHHMMSS`
///   (UTC), creates a fresh database at `<path>` and starts from defaults (unless
///   `refuseForeignFiles` keeps another program's file where it is).
/// - When no database can be written at the path (too long, a part of it is a file, a folder
///   that cannot be created, permission denied, read-only file, locked by another process,
///   empty path) the store keeps values in memory only, `persistent()` is false and
///   `saveFailure()` says why. A readable but read-only file still seeds the memory values.
///   Opening never throws.
/// - Moving a file aside never replaces an existing name, and the folder is synced after.
/// - Other processes may open the same file; each sees what the others have flushed as of
///   its own open (the cache is not refreshed), and the last flush of a key wins.
///
/// Not thread-safe: use one store from one thread. All SQLite types stay in the .cpp.

#include <memory>
#include <string>

#include "platform/prefs/PrefStore.h"

namespace engine {

class SqlitePrefStore final : public PrefStore {
public:
    enum class OpenStatus {
        Ok,                    ///< the file was opened (or created) and loaded
        RecoveredFromCorrupt,  ///< the old file was moved aside; a fresh one is in use
        InMemoryFallback,      ///< no file could be used; values live in memory only
        RefusedForeign,        ///< refuseForeignFiles: not a preference file; left untouched
    };

    struct OpenResult {
        std::unique_ptr<SqlitePrefStore> store;  ///< never null
        OpenStatus status = OpenStatus::Ok;
        /// One line (no trailing newline) also written to stderr; empty when status is Ok.
        std::string warning;
        /// Where a corrupt file was moved; empty unless RecoveredFromCorrupt.
        std::string movedTo;
        /// Why the file is not used (InMemoryFallback, RefusedForeign), without the path.
        std::string reason;
    };

    struct Options {
        /// How long a flush (or the open) waits for another connection's lock.
        int busyTimeoutMs = 2000;
        /// Write the open's warning line to stderr (callers that print it themselves, and
        /// tests, turn it off).
        bool warnOnStderr = true;
        /// Write one line to stderr when flushes start failing (again after a good one).
        bool warnOnFailedFlush = true;
        /// A non-empty file that does not start like an SQLite database, or a sound SQLite
        /// database whose tables are not a preference table (another program's), is left
        /// alone and the store refuses it (RefusedForeign) instead of moving it aside: for a
        /// path the user named, which may hold anything. A damaged SQLite file is still moved
        /// aside.
        bool refuseForeignFiles = false;
    };

    static OpenResult open(const std::string& path);
    static OpenResult open(const std::string& path, const Options& options);

    ~SqlitePrefStore() override;
    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

    int getInt(const std::string& key, int defaultValue) const override;
    void setInt(const std::string& key, int value) override;
    std::map<std::string, int> all() const override;
    bool persistent() const override;
    std::map<std::string, int> pending() const override;
    std::string saveFailure() const override;
    std::string saveFailureDetail() const override;

    /// `flush` that reports: true when every pending value is on disk (or nothing was
    /// pending, or the store is in memory); false with `lastError()` set otherwise.
    bool tryFlush();
    /// Why the last failed flush failed; empty after a good one.
    const std::string& lastError() const;
    /// Number of values set since the last successful flush.
    size_t pendingCount() const;
    /// The database file; empty for a store that was never given a path.
    const std::string& path() const;

protected:
    void flushNow() override;

private:
    struct Impl;
    explicit SqlitePrefStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
