#pragma once
/// A replay: everything that shapes a run from launch, in a compact, versioned, checksummed
/// file of our own. A run is its seed, the preferences it started with, its per-frame time
/// steps and its input events; the rest of a replay says what made it (the game's version,
/// the hash of its rules' constants) and what it claims (the score, the frames).
///
/// File layout (little-endian; README "Replays" has the full table):
///   "DHRP" · u16 format version · u16 0 · u32 body bytes · u32 CRC-32 of the body · body
/// The reader checks the frame first (size, magic, version, length, checksum), then reads the
/// body with every count and index bounded by what is left; any fault is one line in
/// `ReplayReadResult::error` and never a crash or an allocation beyond the file's size.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"
#include "platform/input/Input.h"

namespace engine {

/// The format this build writes and the newest it reads.
constexpr uint16_t kReplayFormatVersion = 1;
/// Larger files are refused before they are read: a 10-minute run takes about 20 kB.
constexpr size_t kMaxReplayBytes = 4u << 20;

enum class ReplayMode : uint8_t { Normal = 0, Daily = 1 };

struct ReplayEvent {
    /// Touch and key events are what `Input` was handed before the frame's poll; FocusLost
    /// and Resize are the driver's own calls between frames.
    enum class Kind : uint8_t {
        TouchDown = 0,
        TouchMove = 1,
        TouchUp = 2,
        TouchCancel = 3,
        Key = 4,
        FocusLost = 5,
        Resize = 6,
    };
    uint32_t frame = 0;  ///< index of the frame (0 the first after launch) whose poll took it
    Kind kind = Kind::TouchDown;
    int32_t finger = 0;   ///< touches
    Vec2 pos{0.0f};       ///< TouchDown/TouchMove: screen pixels; Resize: the new size
    Key key = Key::Back;  ///< Key

    bool operator==(const ReplayEvent&) const = default;
};

struct Replay {
    std::string gameVersion;
    uint64_t rulesHash = 0;
    uint32_t seed = 1;
    ReplayMode mode = ReplayMode::Normal;
    int32_t ballKit = 0;
    int32_t neonKit = 0;
    Vec2 screenSize{1080.0f, 1920.0f};
    /// Wall clock at launch (WallClock ticks); the replay runs a virtual clock from there.
    int64_t wallClockStart = 0;
    /// The preferences the run launched with.
    std::map<std::string, int> prefs;
    /// Frame k lasted frameTicks[k] × tickSeconds unless rawSteps holds it.
    double tickSeconds = 1.0 / 60.0;
    std::vector<uint32_t> frameTicks;
    /// Frames whose step is no whole number of ticks, with their exact seconds.
    std::map<uint32_t, double> rawSteps;
    std::vector<ReplayEvent> events;  ///< in frame order, and in injection order within one
    /// The run the replay proves: the frame its play began in (0: from launch) and the score
    /// the recording reached.
    uint32_t runStartFrame = 0;
    int32_t score = 0;

    uint32_t frameCount() const { return static_cast<uint32_t>(frameTicks.size()); }
    /// Seconds frame `k` lasted, exactly as the recording fed it to the engine.
    double frameSeconds(uint32_t k) const;

    bool operator==(const Replay&) const = default;
};

/// The file's bytes. Never fails; the result is at most a few bytes per frame and event.
std::string encodeReplay(const Replay& replay);

struct ReplayReadResult {
    bool ok = false;
    Replay replay;
    std::string error;  ///< one line, no newline, when !ok
};
/// Reads a replay from `bytes`; rejects a damaged, truncated, oversized or newer file.
ReplayReadResult decodeReplay(std::string_view bytes);
/// Reads the file at `path` (errors name it).
ReplayReadResult loadReplay(const std::string& path);

/// CRC-32 (the IEEE polynomial, as zlib computes it).
uint32_t crc32(std::string_view bytes);

/// The touch and key events of one frame as `Replay` stores them.
void appendInputEvents(uint32_t frame, const std::vector<InputEvent>& in,
                       std::vector<ReplayEvent>& out);
/// Hands a stored touch or key event to `input` as the backend once did; false for the
/// driver's own kinds (FocusLost, Resize), which the caller carries out.
bool injectInputEvent(const ReplayEvent& event, Input& input);

}  // namespace engine
