#pragma once
/// The state dump's `replay` member: what of this session is being recorded and which replay is
/// being played, each with its frame, so a dump taken mid-run says where in a replay it is.
///
///   "replay": {"recording": null | {"file", "frame", "runStartFrame"},
///              "playing": null | {"file", "frame", "frames", "seed", "mode"}}

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class ReplayRecorder;
struct Replay;

struct ReplayDumpState {
    const ReplayRecorder* recording = nullptr;  ///< null: this session is not recorded
    std::string recordFile;                     ///< where it is written; empty: kept, no file
    const Replay* playing = nullptr;            ///< null: no replay plays
    std::string playingFile;
    uint32_t playedFrames = 0;  ///< frames of `playing` run so far
};

/// Writes `replay` into the dump's top-level object `out`.
void dumpReplay(const ReplayDumpState& state, nlohmann::ordered_json& out);

}  // namespace engine
