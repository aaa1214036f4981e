#pragma once
/// Integer key-value preferences. A set is visible to reads at once; `flush` makes every
/// pending value durable in one step (all or nothing). The SQLite store lives in
/// prefs/sqlite/; the memory store serves tests and the fallback when no file can be used.

#include <map>
#include <string>
#include <utility>

namespace engine {

class PrefStore {
public:
    virtual ~PrefStore() = default;
    virtual int getInt(const std::string& key, int defaultValue) const = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    /// Writes every value set since the last flush; durable when it returns. While flushes are
    /// held it only notes that one was asked for.
    void flush();
    /// Holds flushes until the matching `releaseFlushes`, which then flushes once if any was
    /// asked for. The engine holds them across a frame's taps, so everything one tap changes
    /// is saved in one step (a kit's unlock and its price are never stored apart). Nests.
    void holdFlushes() { ++holds_; }
    void releaseFlushes();
    /// Every stored or pending value, by key (for state dumps).
    virtual std::map<std::string, int> all() const = 0;
    /// False when the store could not reach its file and keeps values in memory only.
    virtual bool persistent() const { return false; }
    /// Values set since the last flush that reached the disk (for state dumps).
    virtual std::map<std::string, int> pending() const { return {}; }
    /// Why progress is not being saved, in a few words for a notice ("disk full"): the last
    /// flush failed, or the file could not be used at all. Empty while saving works, and
    /// always for a store that is meant to live in memory.
    virtual std::string saveFailure() const { return {}; }
    /// The same as one full line for a log: the file, the step that failed and the reason.
    virtual std::string saveFailureDetail() const { return saveFailure(); }
    /// Why the storage the file lives in does not keep it, in a few words ("browser storage
    /// is full"): the browser page's IndexedDB, which its driver watches and sets here. The
    /// file's own saves may work meanwhile; empty while the storage keeps up.
    void setStorageFailure(std::string why) { storageFailure_ = std::move(why); }
    const std::string& storageFailure() const { return storageFailure_; }

protected:
    /// The store's own flush, as `flush` describes it.
    virtual void flushNow() = 0;

private:
    std::string storageFailure_;
    int holds_ = 0;
    bool flushAsked_ = false;
};

class MemoryPrefStore final : public PrefStore {
public:
    int getInt(const std::string& key, int defaultValue) const override;
    void setInt(const std::string& key, int value) override;
    std::map<std::string, int> all() const override { return values_; }
    std::map<std::string, int> pending() const override { return pending_; }
    std::string saveFailure() const override { return failWith_; }
    int flushCount() const { return flushes_; }

    /// From now on every flush fails with `reason` and keeps its values pending, as a full
    /// disk would (tests; and the stand-in for a file that cannot exist, so the save notice
    /// shows); an empty reason lets flushes succeed again.
    void failFlushesWith(std::string reason) { failWith_ = std::move(reason); }

protected:
    void flushNow() override;

private:
    std::map<std::string, int> values_;
    std::map<std::string, int> pending_;
    std::string failWith_;
    int flushes_ = 0;
};

}  // namespace engine
