/*
 * Settles the drawing quality at construction, then lets the governor lower it at most once,
 * saving the outcome in the preferences.
 */
#include "platform/app/QualitySwitch.h"

#include "platform/prefs/PrefStore.h"

namespace engine {

QualitySwitch::QualitySwitch(const Options& options, PrefStore& prefs, bool live, double displayHz)
    : prefs_(prefs), governor_(displayHz) {
    if (!options.quality.empty()) {
        quality_ = options.quality == "low" ? Quality::Low : Quality::High;
        store(quality_);
        return;
    }
    // Any stored value other than kStoredLow reads as high.
    quality_ = prefs_.getInt(kPrefKey, kStoredHigh) == kStoredLow ? Quality::Low : Quality::High;
    judged_ = live && quality_ == Quality::High;
}

bool QualitySwitch::frame(double seconds) {
    if (!judged_ || !governor_.frame(seconds)) return false;
    judged_ = false;
    quality_ = Quality::Low;
    store(quality_);
    return true;
}

void QualitySwitch::store(Quality q) {
    const int value = q == Quality::Low ? kStoredLow : kStoredHigh;
    // The default 0 matches neither stored value, so a missing key is written; an unchanged choice
    // costs no flush.
    if (prefs_.getInt(kPrefKey, 0) == value) return;
    prefs_.setInt(kPrefKey, value);
    prefs_.flush();
}

}  // namespace engine
