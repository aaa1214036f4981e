/*
 * Fills the dump's `replay` object from a `ReplayDumpState`: a null recorder or replay pointer
 * gives a null entry, otherwise the figures are read from the `Replay` behind it. Both file names
 * go through one helper, which writes null for an empty path.
 */
#include "platform/app/ReplayDump.h"

#include <algorithm>

#include "platform/app/Json.h"
#include "platform/app/Replay.h"
#include "platform/app/ReplayRecorder.h"
#include "platform/io/PrintableText.h"

namespace engine {
namespace {

const char* modeName(ReplayMode mode) {
    return mode == ReplayMode::Daily ? "daily" : "normal";
}

Json fileOrNull(const std::string& path) {
    return path.empty() ? Json(nullptr) : Json(printable(path));
}

}  // namespace

void dumpReplay(const ReplayDumpState& state, Json& out) {
    // `ordered_json` keeps its members in a vector, so adding another key to `out` while `member`
    // is held could leave it dangling.
    Json& member = out["replay"] = jsonObject(2);
    if (const ReplayRecorder* r = state.recording) {
        const Replay& rec = r->replay();
        member["recording"] = {{"file", fileOrNull(state.recordFile)},
                               {"frame", rec.frameCount()},
                               {"runStartFrame", rec.runStartFrame}};
    } else {
        member["recording"] = nullptr;
    }
    if (const Replay* p = state.playing) {
        // The clamp keeps `frame` within `frames`: 320 played of a 300-frame replay shows 300.
        member["playing"] = {{"file", fileOrNull(state.playingFile)},
                             {"frame", std::min(state.playedFrames, p->frameCount())},
                             {"frames", p->frameCount()},
                             {"seed", p->seed},
                             {"mode", modeName(p->mode)}};
    } else {
        member["playing"] = nullptr;
    }
}

}  // namespace engine
