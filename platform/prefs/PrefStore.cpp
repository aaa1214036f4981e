#include "platform/prefs/PrefStore.h"

namespace engine {

int MemoryPrefStore::getInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void MemoryPrefStore::setInt(const std::string& key, int value) {
    values_[key] = value;
    pending_[key] = value;
}

void MemoryPrefStore::flush() {
    ++flushes_;
    if (failWith_.empty()) pending_.clear();
}

}  // namespace engine
