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

void RecordingDevice::vibrate(float strength, double seconds) {
    if (pulses_.size() < kMaxLog) pulses_.push_back({now(), strength, seconds});
}

ShareResult RecordingDevice::shareText(const std::string& text) {
    if (shares_.size() < kMaxLog) shares_.push_back({now(), text});
    return ShareResult::Clipboard;
}

}  // namespace engine
