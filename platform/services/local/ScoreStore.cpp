/*
 * Changes the in-memory rows and then hands the full list to the virtual `save`, where the dirty
 * flags tell which rows still need writing.
 */
#include "platform/services/local/ScoreStore.h"

#include <utility>

namespace engine {

void ScoreStore::add(ScoreRow row) {
    row.id = 0;
    row.dirty = true;
    rows_.push_back(std::move(row));
    save(rows_);
}

int ScoreStore::publishWaiting(const std::string& player) {
    int published = 0;
    for (ScoreRow& row : rows_) {
        if (!row.waiting || row.player != player) continue;
        row.waiting = false;
        row.dirty = true;
        ++published;
    }
    if (published) save(rows_);
    return published;
}

size_t ScoreStore::unsaved() const {
    size_t n = 0;
    for (const ScoreRow& row : rows_) n += row.dirty;
    return n;
}

// Clearing the flags is all a memory store does, so `unsaved` counts 0 again after each change.
bool ScoreStore::save(std::vector<ScoreRow>& rows) {
    for (ScoreRow& row : rows) row.dirty = false;
    return true;
}

}  // namespace engine
