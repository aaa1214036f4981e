// A preference file of arbitrary bytes: opening never crashes or throws, the store always
// answers, and a flush either lands or fails with a reason. Both the per-user policy (move a
// bad file aside) and the explicit-path policy (refuse a file that is not SQLite) run. Every
// value the file holds then goes through the game's own sums as a balance and as a score
// (UBSan traps an overflow there).
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "game/model/ApplicationModel.h"
#include "platform/prefs/sqlite/SqlitePrefStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    for (bool refuse : {false, true}) {
        // A clean folder each time: files moved aside must not pile up.
        const std::string dir = fuzzsupport::scratchDir() + "/db";
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directory(dir);
        const std::string path = dir + "/prefs.db";
        fuzzsupport::writeScratch("db/prefs.db", data, size);

        engine::SqlitePrefStore::Options options;
        options.warnOnStderr = false;
        options.warnOnFailedFlush = false;
        options.busyTimeoutMs = 0;
        options.refuseForeignFiles = refuse;
        auto r = engine::SqlitePrefStore::open(path, options);
        if (!r.store) std::abort();
        using Status = engine::SqlitePrefStore::OpenStatus;
        if (r.status == Status::RefusedForeign && !refuse) std::abort();
        if ((r.status == Status::Ok || r.status == Status::RecoveredFromCorrupt) !=
            r.store->persistent())
            std::abort();

        for (const auto& [key, value] : r.store->all()) {
            game::ApplicationModel::resetForNewScene();
            game::ApplicationModel::bonusScore = value;
            game::ApplicationModel::addBonus(1);
            game::ApplicationModel::score = value;
            game::ApplicationModel::addScore(1);
        }
        game::ApplicationModel::resetForNewScene();

        const int before = r.store->getInt("best_score1", 0);
        const int next = before == INT_MAX ? before - 1 : before + 1;
        r.store->setInt("best_score1", next);
        if (!r.store->tryFlush() && r.store->saveFailure().empty()) std::abort();
        if (r.store->getInt("best_score1", 0) != next) std::abort();
    }
    return 0;
}
