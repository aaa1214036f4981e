#pragma once
/// The window's drawing quality. `--quality low|high` is the user's choice: it holds for the
/// run and every later one (kChoiceKey) until `--quality auto` gives the choice back to the
/// game. Otherwise the quality follows live play only (a run being played, not menus or a
/// pause; see QualityGovernor): it drops to low when the window cannot keep up, and tries high
/// again later. Where it last stood (kPrefKey) is where the next launch starts, to be judged
/// again, so one slow patch never decides for good. Both keys are the window's own, beside the
/// game's. (Before the user's choice had a key of its own, kPrefKey held both; a low found
/// there is now a start to be re-tried.)

#include "platform/app/Options.h"
#include "platform/render/QualityGovernor.h"

namespace engine {

class PrefStore;

class QualitySwitch {
public:
    static constexpr const char* kPrefKey = "duohop.renderQuality";
    static constexpr const char* kChoiceKey = "duohop.renderQualityChoice";
    static constexpr int kStoredLow = 1;
    static constexpr int kStoredHigh = 2;
    /// Low quality: no bloom, the 3D scene at 70 % of the screen's resolution (about half the
    /// pixels); the UI stays sharp.
    static constexpr float kLowRenderScale = 0.7f;

    /// `live`: frames follow the wall clock (a fixed-frame recording is never judged).
    /// `prefs` must outlive the switch.
    QualitySwitch(const Options& options, PrefStore& prefs, bool live, double displayHz);

    Quality quality() const { return quality_; }
    /// Whether the game chooses (no user's choice, frames on the wall clock).
    bool judged() const { return judged_; }
    /// Feeds one frame's wall time; `playing`: a run is being played (the only time judged).
    /// True when the quality has just changed.
    bool frame(double seconds, bool playing);

private:
    void store(const char* key, Quality q);

    PrefStore& prefs_;
    Quality quality_ = Quality::High;
    bool judged_ = false;
    QualityGovernor governor_;
};

}  // namespace engine
