/*
 * Picks the drawing quality at launch and then follows the governor's verdicts during play. The
 * constructor asks startingQuality for the first quality and whether the user chose it; only an
 * unchosen quality in a live session is judged, so otherwise frame() returns at once. A change
 * made by the governor is stored straight away under kPrefKey.
 */
#include "platform/app/QualitySwitch.h"

#include "platform/prefs/PrefStore.h"

namespace engine {

namespace {

Quality startingQuality(const Options& options, PrefStore& prefs, bool& chosen) {
    chosen = options.quality == "low" || options.quality == "high";
    if (chosen) return options.quality == "low" ? Quality::Low : Quality::High;
    // `auto` on the command line skips the stored choice, which is still there at this point; the
    // constructor clears it only afterwards.
    const int choice = options.quality == "auto" ? 0 : prefs.getInt(QualitySwitch::kChoiceKey, 0);
    chosen = choice == QualitySwitch::kStoredLow || choice == QualitySwitch::kStoredHigh;
    if (chosen) return choice == QualitySwitch::kStoredLow ? Quality::Low : Quality::High;
    return prefs.getInt(QualitySwitch::kPrefKey, QualitySwitch::kStoredHigh) ==
                   QualitySwitch::kStoredLow
               ? Quality::Low
               : Quality::High;
}

}  // namespace

QualitySwitch::QualitySwitch(const Options& options, PrefStore& prefs, bool live, double displayHz)
    : prefs_(prefs), governor_(displayHz) {
    bool chosen = false;
    quality_ = startingQuality(options, prefs, chosen);
    if (options.quality == "auto" && prefs_.getInt(kChoiceKey, 0) != 0) {
        prefs_.setInt(kChoiceKey, 0);
        prefs_.flush();
    }
    if (options.quality == "low" || options.quality == "high") store(kChoiceKey, quality_);
    judged_ = live && !chosen;
    // Built again because the initialiser list ran before the starting quality was known.
    governor_ = QualityGovernor(displayHz, quality_);
}

bool QualitySwitch::frame(double seconds, bool playing) {
    if (!judged_) return false;
    if (!playing) {
        governor_.unjudged();
        return false;
    }
    if (!governor_.frame(seconds)) return false;
    quality_ = governor_.quality();
    store(kPrefKey, quality_);
    return true;
}

void QualitySwitch::store(const char* key, Quality q) {
    const int value = q == Quality::Low ? kStoredLow : kStoredHigh;
    // A missing key reads as 0, which is neither stored value, so a first store does write.
    if (prefs_.getInt(key, 0) == value) return;
    prefs_.setInt(key, value);
    prefs_.flush();
}

}  // namespace engine
