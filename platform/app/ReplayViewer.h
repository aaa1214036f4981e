#pragma once
/// Watching a replay in a window: which of its frames run before each frame shown, at the
/// replay's own speed (1×) or 2× / 4× faster, paused or not, and the small label that says so.
///
/// The replay's frames always run whole, in order and with their recorded steps: speed, pauses
/// and the display's rate change only how many of them run between two frames shown, never
/// what one does, so a replay watched at any speed ends in the state the headless build
/// reaches. Knows no SDL and no GL; the label is drawn through the render list.

#include <cstdint>
#include <string>

#include "platform/app/Replay.h"
#include "platform/render/RenderList.h"
#include "platform/ui/UI.h"

namespace engine {

/// What the viewer's keys ask (the window maps its keys to these).
enum class ViewerCommand { TogglePause, Speed1, Speed2, Speed4 };

/// The replay frames to run before the next frame shown: `first`, `first` + 1, ...
struct DueFrames {
    uint32_t first = 0;
    uint32_t count = 0;
};

class ReplayViewer {
public:
    /// Replay time the viewer may fall behind (times the speed); a longer stall (a slow
    /// machine, a window dragged) plays on from where it was instead of racing to catch up.
    static constexpr double kMaxBehindSeconds = 0.25;

    /// Plays the first `frames` frames of `replay`, which must outlive the viewer.
    ReplayViewer(const Replay& replay, uint32_t frames);

    void command(ViewerCommand c);
    /// After `wallSeconds` of wall time since the last frame shown: the frames now due.
    DueFrames advance(double wallSeconds);

    int speed() const { return speed_; }
    bool paused() const { return paused_; }
    /// Frames run so far (the next one to run).
    uint32_t frame() const { return next_; }
    bool done() const { return next_ >= frames_; }
    /// "REPLAY  2×", "REPLAY  1×  PAUSED", "REPLAY  END".
    std::string label() const;

private:
    const Replay& replay_;
    uint32_t frames_ = 0;
    uint32_t next_ = 0;
    int speed_ = 1;
    bool paused_ = false;
    double owed_ = 0.0;  ///< replay seconds due but not yet run (less than the next frame's)
};

/// The viewer's label over a frame: a dark, rounded pill at the bottom centre holding `text`, sized
/// for a drawable of `width` × `height` pixels. Appends one canvas layer to `list` (drawn last,
/// over everything); `text` must outlive the list's use.
void appendViewerLabel(RenderList& list, const Text& text, int width, int height);

}  // namespace engine
