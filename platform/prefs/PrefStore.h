#pragma once
/// Integer key-value preferences. A set is visible to reads at once; `flush` makes every
/// pending value durable in one step (all or nothing). The SQLite store lives in
/// prefs/sqlite/; the memory store serves tests and the fallback when no file can be used.

#include <map>
#include <string>

namespace engine {

class PrefStore {
public:
    virtual ~PrefStore() = default;
    virtual int getInt(const std::string& key, int defaultValue) const = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    /// Writes every value set since the last flush; durable when it returns.
    virtual void flush() = 0;
    /// Every stored or pending value, by key (for state dumps).
    virtual std::map<std::string, int> all() const = 0;
    /// False when the store could not reach its file and keeps values in memory only.
    virtual bool persistent() const { return false; }
};

class MemoryPrefStore final : public PrefStore {
public:
    int getInt(const std::string& key, int defaultValue) const override;
    void setInt(const std::string& key, int value) override { values_[key] = value; }
    void flush() override { ++flushes_; }
    std::map<std::string, int> all() const override { return values_; }
    int flushCount() const { return flushes_; }

private:
    std::map<std::string, int> values_;
    int flushes_ = 0;
};

}  // namespace engine
