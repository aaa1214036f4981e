#pragma once
/// The headless driver: plays the game on a virtual clock of fixed frames with no window.
/// Input comes from a script (`--script`) or from the built-in player (`--autoplay`), and
/// the state can be dumped as JSON. `--record` writes the run as a replay; `--replay` plays
/// one back instead of live input and reports the score it reaches. Nothing is drawn and nothing
/// sounds; sound plays are still recorded for the dump. One Engine exists at a time.

#include <iosfwd>
#include <memory>
#include <string>

#include "platform/app/GameHooks.h"
#include "platform/app/Options.h"
#include "platform/core/Types.h"

namespace engine {

class ReplayRecorder;
class RunKeeper;
class Startup;
struct Replay;
struct Script;

class HeadlessDriver {
public:
    /// Screen size when --width/--height are not given: the UI's reference resolution.
    static constexpr Vec2 kDefaultScreen{1080.0f, 1920.0f};
    /// Unscaled seconds the built-in player may take to start a run before it counts as stuck.
    static constexpr double kStartLimit = 120.0;

    /// `out` takes the autoplay report lines; `err` every message. Both must outlive the driver.
    HeadlessDriver(const Options& options, const GameHooks& hooks, std::ostream& out,
                   std::ostream& err);
    ~HeadlessDriver();

    /// Runs what the options ask for; returns the exit status (kExitOk, ...).
    int run();

private:
    int runScripted();
    int runAutoplay();
    int runReplay();
    /// The start-up of one run with `seed`; null with `status` set and the message written.
    /// `replay`, when given, sets the screen, the wall clock and the preferences.
    std::unique_ptr<Startup> start(uint32_t seed, int& status, const Script* script = nullptr,
                                   const Replay* replay = nullptr);
    /// Starts recording the launched `startup` if --record or a score server asks for it, or
    /// when the session's finished runs are to be kept in the run archive (`keepRuns`).
    void startRecording(Startup& startup, uint32_t seed, bool keepRuns = false);
    /// Writes the --record file; false with the message written when it cannot.
    bool writeRecording(int score);

    const Options& options_;
    const GameHooks& hooks_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<ReplayRecorder> recorder_;
    /// Files finished runs (set with the recorder when there is one).
    std::unique_ptr<RunKeeper> keeper_;
    void afterFrame(Engine& engine);
};

/// Convenience for main: `HeadlessDriver(options, hooks, out, err).run()`.
int runHeadless(const Options& options, const GameHooks& hooks, std::ostream& out,
                std::ostream& err);

}  // namespace engine
