#pragma once
/// Records a run as it is played: every frame's step (read from the frame clock) and the
/// events `Input` was handed before that frame's poll, plus the driver's own focus-lost and
/// resize calls. Attach it right after launch, before the first frame. Room for an hour of
/// frames at 60 Hz and thousands of events is reserved up front, so recording allocates
/// nothing in a frame (a longer session grows the buffers, rarely).

#include <functional>
#include <string>

#include "platform/app/Replay.h"
#include "platform/input/Input.h"

namespace engine {

class Engine;
class FrameClock;

class Startup;
struct GameHooks;

/// The tick of live frames: the window steps the game by its measured frame time rounded to
/// whole milliseconds (the remainder carried to the next frame), so a replay holds it exactly.
constexpr double kLiveFrameTick = 0.001;

/// The header of a recording of the launched `startup`: the game's version, rules and kits
/// from `hooks`, the preferences it launched with, the engine's screen. Frame k lasts
/// `tickSeconds` × its ticks.
Replay makeReplayHeader(const Startup& startup, const GameHooks& hooks, uint32_t seed,
                        double tickSeconds, int64_t wallClockStart);

/// Why `replay` cannot be played by this build (another game version, other rules), in one
/// line; empty when it can.
std::string replayMismatch(const Replay& replay, const GameHooks& hooks);

class ReplayRecorder final : public InputObserver {
public:
    static constexpr size_t kReservedFrames = 60 * 60 * 60;
    static constexpr size_t kReservedEvents = 16384;

    /// `header` holds everything but the frames and events; `clock` must outlive the recorder.
    ReplayRecorder(Replay header, const FrameClock& clock);

    void onFrameInput(const std::vector<InputEvent>& events) override;
    /// The driver paused the run because the window lost focus (before the next frame).
    void focusLost();
    /// The driver resized the screen (before the next frame).
    void resized(Vec2 size);
    /// Marks the next frame as the first of the run this recording proves.
    void markRunStart();
    /// Marks the frame recorded last as the first of the run (a driver that sees a run begin
    /// only after its frame).
    void markRunStartedInLastFrame();
    /// The mode of the run being recorded (a daily run's replay is marked daily).
    void setMode(ReplayMode mode) { replay_.mode = mode; }

    const Replay& replay() const { return replay_; }
    /// The recording so far, with the score it reached.
    Replay finish(int score) const;

private:
    Replay replay_;
    const FrameClock& clock_;
};

/// Plays a replay's input back: call `beforeFrame` before each frame and step the engine by
/// `step(frame)`.
class ReplayPlayer {
public:
    /// `replay` must outlive the player.
    explicit ReplayPlayer(const Replay& replay) : replay_(replay) {}

    /// Hands the engine the events of the frame it is about to run (its frame count), in
    /// their order: touches and keys to its input, a resize to its screen, a lost focus to
    /// `onFocusLost` (the game's pause; may be empty).
    void beforeFrame(Engine& engine, const std::function<void()>& onFocusLost);
    double step(uint32_t frame) const { return replay_.frameSeconds(frame); }
    bool done(uint32_t frame) const { return frame >= replay_.frameCount(); }

private:
    const Replay& replay_;
    size_t next_ = 0;
};

}  // namespace engine
