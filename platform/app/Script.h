#pragma once
/// Scripted input for headless runs: the parser, which checks every line before anything
/// runs, and the ScriptPlayer, which injects each event into the engine's input at its time.
/// A script only injects input, names dump files to write and replays to play; it never runs
/// anything else.
///
/// Format: one event per line, `TIME VERB ARGS...`; blank lines and everything from a `#`
/// that starts a word are ignored. TIME is unscaled seconds since launch (it keeps counting
/// while the game is paused at time scale 0) and never goes backwards. An argument may be
/// written in double quotes (`press "Play Button"`, `dump "out dir/a.json"`), with \" and \\.
///
///   press NAME              tap the centre of the visible UI element NAME (up next frame)
///   tap3d NAME              tap the centre of the 3D object NAME (a collider of a shown 3D
///                           layer) where the main camera sees it (up next frame)
///   tap left|right          tap the centre of that half, 35 % of the height from the bottom
///   touch-down ID X Y       finger ID (0..999) down at X, Y: fractions 0..1 of the screen
///   touch-move ID X Y       from the bottom-left
///   touch-up ID
///   key back|left|right|pause
///   clock SECONDS           move the device's wall clock (negative: set it back)
///   dump FILE               write a state dump after the frame at that time
///   replay FILE             play the replay FILE from its launch in place of the game so far
///                           (headless; the driver loads every one before the run starts)

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/GameHooks.h"
#include "platform/core/Types.h"
#include "platform/input/Input.h"

namespace engine {

class UIElement;

enum class ScriptVerb {
    Press,
    Tap3D,
    Tap,
    TouchDown,
    TouchMove,
    TouchUp,
    Key,
    Clock,
    Dump,
    Replay
};

struct ScriptEvent {
    int line = 0;       ///< 1-based line in the script
    double time = 0.0;  ///< unscaled seconds since launch
    ScriptVerb verb = ScriptVerb::Tap;
    std::string text;        ///< Press, Tap3D: object name; Dump, Replay: file path
    int fingerId = 0;        ///< TouchDown, TouchMove, TouchUp
    Vec2 point{0.0f};        ///< TouchDown, TouchMove: fractions of the screen
    bool rightHalf = false;  ///< Tap
    Key key = Key::Back;     ///< Key
    double seconds = 0.0;    ///< Clock: how far to move the wall clock
};

struct Script {
    std::string source;               ///< name used in messages (the path as given)
    std::vector<ScriptEvent> events;  ///< in time order (ties keep the file order)
};

struct ScriptParseResult {
    bool ok = false;
    Script script;
    int line = 0;        ///< line of the first bad line; 0 when the file itself failed
    std::string reason;  ///< why, without the location
    /// `source:LINE: reason` (or `source: reason` for line 0).
    std::string message() const;
};

/// Largest wall-clock move of one `clock` event, in seconds (about 317 years).
constexpr double kMaxClockShift = 1e10;

/// Largest finger id a script may use; the player's own taps use ids above it.
constexpr int kMaxScriptFingerId = 999;

ScriptParseResult parseScript(std::string_view text, const std::string& source);
/// Reads and parses a script file; an unreadable file fails with line 0.
ScriptParseResult loadScript(const std::string& path);

/// Plays a parsed script into the engine's input. Call `beforeFrame` before each
/// `Engine::frame(dt)` and `afterFrame` after it; the events whose time falls within the
/// coming frame (its end time is at or past TIME) are injected before it, and dumps are
/// written after it, so a dump shows the state of the frame at its time.
class ScriptPlayer final : public InputAgent {
public:
    /// Writes a dump of `engine` to `path`; false with `error` set when it cannot.
    using DumpFn = std::function<bool(Engine& engine, const std::string& path, std::string& error)>;
    /// Starts the replay of a `replay` event (the driver swaps the game after this
    /// `beforeFrame`); false with `error` set when it cannot.
    using ReplayFn = std::function<bool(const ScriptEvent& event, std::string& error)>;

    ScriptPlayer(Script script, double dt, DumpFn dump, ReplayFn replay = {});

    /// The script's clock is the engine's unscaled time plus `seconds` (a replay started a new
    /// engine on a clock of its own).
    void setClockOffset(double seconds) { clockOffset_ = seconds; }
    /// While `why` is not empty, an input event that comes due fails the run with it (a replay
    /// is playing its own input).
    void refuseInput(std::string why) { refuseInput_ = std::move(why); }

    void beforeFrame(Engine& engine) override;
    void afterFrame(Engine& engine);

    /// A press or tap3d found nothing to tap, or a dump could not be written; the run should
    /// stop.
    bool failed() const { return !error_.empty(); }
    /// `source:LINE: why` of the failure.
    const std::string& error() const { return error_; }

private:
    void play(Engine& engine, const ScriptEvent& e);
    void tapAt(Engine& engine, Vec2 screenPos);
    void tap3D(Engine& engine, const ScriptEvent& e);
    void fail(const ScriptEvent& e, const std::string& why);

    Script script_;
    double dt_;
    DumpFn dump_;
    ReplayFn replay_;
    double clockOffset_ = 0.0;
    std::string refuseInput_;
    size_t nextInput_ = 0;          ///< next event that is not a dump
    size_t nextDump_ = 0;           ///< next dump event
    std::vector<int> releaseNext_;  ///< the player's own taps, lifted before the next frame
    int tapCounter_ = 0;
    std::string error_;
};

}  // namespace engine
