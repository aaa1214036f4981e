#pragma once
/// Turns a submitted replay into the score it really reaches: checks what can be checked
/// before running it (size, format, the game's version and rules, frame steps a real display
/// gives, run length, the daily seed), then re-simulates it headless under the game's own
/// rules. A replay proves that its score follows from its inputs; it cannot prove a person
/// made them, so timing beyond what the fastest human-like player can do is flagged for review.

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

/// Largest replay the server reads (a 10-minute run takes about 20 kB).
constexpr size_t kMaxSubmittedReplayBytes = 256 * 1024;
/// Longest run accepted, in game seconds.
constexpr double kMaxRunSeconds = 3 * 3600.0;
/// Most frames in any one second of game time: a 500 Hz display. More would be the game run
/// in slow motion, which gives a player time no screen gives.
constexpr int kMaxFramesPerSecond = 500;
/// Longest frame step the game itself ever feeds (it clamps longer ones).
constexpr double kMaxFrameStepSeconds = 0.1;

struct Verdict {
    enum class Kind {
        Accepted,
        /// The file cannot be a replay of any game (damaged, too large, impossible steps).
        Malformed,
        /// A replay of another version or other rules: the client must update.
        WrongRules,
        /// A sound replay whose claim does not follow from it: kept for review.
        Mismatch,
    };
    Kind kind = Kind::Malformed;
    std::string error;    ///< one line when not accepted
    int64_t score = 0;    ///< what the re-simulation reached
    int64_t claimed = 0;  ///< what the replay says
    int64_t frames = 0;
    std::string board;    ///< "all" or "daily:YYYY-MM-DD"
    bool review = false;  ///< accepted, but its timing is beyond the player model
    std::string reviewReason;
};

/// `nowUnixSeconds` decides which days' daily seeds are current (today and yesterday, UTC,
/// so a run started before midnight still counts). `assetsDir` holds the game's generated
/// assets, which its scene is built from. One at a time per process: the game's rules keep
/// their state in static classes.
Verdict verifyReplay(std::string_view bytes, int64_t nowUnixSeconds, const std::string& assetsDir);

}  // namespace server
