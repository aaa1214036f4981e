#include "platform/services/Services.h"

namespace engine {

void LocalGamesServices::authenticate(std::function<void(bool)> done) {
    ++signInAttempts_;
    if (done) done(false);
}

void LocalGamesServices::reportScore(const std::string& id, int64_t score,
                                     std::function<void(bool)> done) {
    reports_.push_back({id, score});
    if (done) done(false);
}

void LocalGamesServices::reportProgress(const std::string&, double,
                                        std::function<void(bool)> done) {
    if (done) done(false);
}

}  // namespace engine
