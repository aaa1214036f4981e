#pragma once
/// The window's drawing quality. `--quality low|high` forces it for the run and is remembered;
/// otherwise the run starts from the remembered choice (high when there is none), and live
/// play drops to low for good once the window cannot keep up with the display (see
/// QualityGovernor). The choice is kept in the preference store under kPrefKey, a key of the
/// window's own beside the game's.

#include "platform/app/Options.h"
#include "platform/render/QualityGovernor.h"

namespace engine {

class PrefStore;

class QualitySwitch {
public:
    static constexpr const char* kPrefKey = "duohop.renderQuality";
    static constexpr int kStoredLow = 1;
    static constexpr int kStoredHigh = 2;

    /// `live`: frames follow the wall clock (a fixed-frame recording is never judged).
    /// `prefs` must outlive the switch.
    QualitySwitch(const Options& options, PrefStore& prefs, bool live, double displayHz);

    Quality quality() const { return quality_; }
    /// Feeds one frame's wall time; true when the quality has just dropped to low.
    bool frame(double seconds);

private:
    void store(Quality q);

    PrefStore& prefs_;
    QualityGovernor governor_;
    Quality quality_ = Quality::High;
    bool judged_ = false;  ///< live, not forced, still high
};

}  // namespace engine
