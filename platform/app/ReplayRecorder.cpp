/*
 * Turns a live session into a `Replay` and feeds one back into an engine. On the recording side
 * the size of `frameTicks` serves as the frame counter: an event or mark that arrives between
 * frames takes the index of the next one, and `onFrameInput` then closes that frame by appending
 * its step. Playback walks the events with a cursor that only moves forward, matched against the
 * engine's own frame count.
 */
#include "platform/app/ReplayRecorder.h"

#include <cmath>
#include <cstdio>
#include <tuple>

#include "platform/app/GameHooks.h"
#include "platform/app/Startup.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/io/PrintableText.h"
#include "platform/time/FrameClock.h"

namespace engine {

Replay makeReplayHeader(const Startup& startup, const GameHooks& hooks, uint32_t seed,
                        double tickSeconds, int64_t wallClockStart) {
    Replay r;
    r.gameVersion = hooks.version;
    r.rulesHash = hooks.rulesHash;
    r.seed = seed;
    // The hook is optional; without it both kits stay 0.
    if (hooks.currentKits) std::tie(r.ballKit, r.neonKit) = hooks.currentKits();
    r.screenSize = startup.engine().screenSize();
    r.wallClockStart = wallClockStart;
    r.prefs = startup.launchPreferences();
    r.tickSeconds = tickSeconds;
    return r;
}

std::string replayMismatch(const Replay& replay, const GameHooks& hooks) {
    if (replay.gameVersion != hooks.version)
        return "recorded by duohop " + printable(replay.gameVersion) + ", this is duohop " +
               hooks.version + "; it cannot be replayed here";
    if (replay.rulesHash != hooks.rulesHash) {
        char text[80];
        std::snprintf(text, sizeof text, "%016llx, this build's %016llx",
                      static_cast<unsigned long long>(replay.rulesHash),
                      static_cast<unsigned long long>(hooks.rulesHash));
        return std::string("recorded under other rules (rules hash ") + text +
               "); it cannot be replayed here";
    }
    return {};
}

// Frames and events carried in by `header` are dropped, since frame indexes come from the vector's
// size and must start at 0.
ReplayRecorder::ReplayRecorder(Replay header, const FrameClock& clock)
    : replay_(std::move(header)), clock_(clock) {
    replay_.frameTicks.clear();
    replay_.rawSteps.clear();
    replay_.events.clear();
    replay_.frameTicks.reserve(kReservedFrames);
    replay_.events.reserve(kReservedEvents);
}

void ReplayRecorder::onFrameInput(const std::vector<InputEvent>& events) {
    const auto frame = static_cast<uint32_t>(replay_.frameTicks.size());
    const double seconds = clock_.frameSeconds();
    const double ticks = std::round(seconds / replay_.tickSeconds);
    // A step is stored as ticks only if multiplying back gives the identical double. With a tick
    // of 0.001, 0.016 becomes 16 ticks, while 0.0165 fails the comparison and is kept raw; NaN,
    // negative or too large values go the same way.
    if (ticks >= 0.0 && ticks <= 4294967295.0 && ticks * replay_.tickSeconds == seconds) {
        replay_.frameTicks.push_back(static_cast<uint32_t>(ticks));
    } else {
        // The placeholder keeps one entry per frame, so later indexes still line up.
        replay_.frameTicks.push_back(0);
        replay_.rawSteps.emplace(frame, seconds);  // not a whole number of ticks: rare
    }
    appendInputEvents(frame, events, replay_.events);
}

void ReplayRecorder::focusLost() {
    ReplayEvent e;
    e.frame = static_cast<uint32_t>(replay_.frameTicks.size());
    e.kind = ReplayEvent::Kind::FocusLost;
    replay_.events.push_back(e);
}

void ReplayRecorder::resized(Vec2 size) {
    ReplayEvent e;
    e.frame = static_cast<uint32_t>(replay_.frameTicks.size());
    e.kind = ReplayEvent::Kind::Resize;
    e.pos = size;
    replay_.events.push_back(e);
}

void ReplayRecorder::markRunStart() {
    replay_.runStartFrame = static_cast<uint32_t>(replay_.frameTicks.size());
}

void ReplayRecorder::markRunStartedInLastFrame() {
    const auto frames = static_cast<uint32_t>(replay_.frameTicks.size());
    // After 10 frames the last one is index 9; before the first, the mark stays at 0.
    replay_.runStartFrame = frames > 0 ? frames - 1 : 0;
}

Replay ReplayRecorder::finish(int score) const {
    // Trimming a copy lets recording go on afterwards. Events are in frame order, so looking at
    // the back is enough: with 300 frames, a resize stamped 300 is dropped.
    Replay r = replay_;
    // Driver calls after the last frame belong to no frame of the recording.
    while (!r.events.empty() && r.events.back().frame >= r.frameCount()) r.events.pop_back();
    r.score = score;
    return r;
}

void ReplayPlayer::beforeFrame(Engine& engine, const std::function<void()>& onFocusLost) {
    const auto frame = static_cast<uint32_t>(engine.clock().frameCount());
    // `next_` persists between calls and never goes back, so replaying from frame 0 again takes a
    // new player.
    const std::vector<ReplayEvent>& events = replay_.events;
    while (next_ < events.size() && events[next_].frame < frame) ++next_;
    for (; next_ < events.size() && events[next_].frame == frame; ++next_) {
        const ReplayEvent& e = events[next_];
        if (injectInputEvent(e, engine.input())) continue;
        if (e.kind == ReplayEvent::Kind::Resize) {
            engine.setScreenSize(e.pos);
        } else if (onFocusLost) {
            onFocusLost();
        }
    }
}

}  // namespace engine
