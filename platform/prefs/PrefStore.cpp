#include "platform/prefs/PrefStore.h"

namespace engine {

int MemoryPrefStore::getInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

}  // namespace engine
