/*
 * Defers flushes while holds are open, and implements the in-memory store with its pending values.
 */
#include "platform/prefs/PrefStore.h"

namespace engine {

void PrefStore::flush() {
    if (holds_ > 0) {
        flushAsked_ = true;
        return;
    }
    flushNow();
}

void PrefStore::releaseFlushes() {
    // Testing zero before decrementing keeps an unmatched release from driving the count negative.
    if (holds_ == 0 || --holds_ > 0 || !flushAsked_) return;
    flushAsked_ = false;
    flushNow();
}

int MemoryPrefStore::getInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void MemoryPrefStore::setInt(const std::string& key, int value) {
    values_[key] = value;
    pending_[key] = value;
}

void MemoryPrefStore::flushNow() {
    ++flushes_;
    // A failed flush still counts, but its values stay pending.
    if (failWith_.empty()) pending_.clear();
}

}  // namespace engine
