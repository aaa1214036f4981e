#pragma once
/// The ghost's track: where the two balls of one run were, sampled every `kSampleSeconds` of
/// the run's game time from the frame its play began (pauses stop that clock), and the file it
/// is kept in beside the preferences. Drawing only: nothing in a run ever reads a track, so
/// its floats are free to be rounded (1/1024 of a unit) and interpolated.
///
/// File (little-endian): "DHGH" · u16 version (1) · u16 flags (bit 0: the ghost is shown) ·
/// u32 body bytes · u32 CRC-32 of the body · body: the run's score (zigzag varint), the
/// number of samples (varint), then per sample the left ball's and the right ball's x, y, z
/// in 1/1024 units, each the zigzag varint of its change from the sample before. A 10-minute
/// run takes about 170 kB.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"

namespace game {

struct GhostSample {
    engine::Vec3 left{0.0f}, right{0.0f};
    bool operator==(const GhostSample&) const = default;
};

struct GhostTrack {
    static constexpr double kSampleSeconds = 1.0 / 30.0;
    /// Samples past this (two hours of play) are not kept: the file stays well under 2 MB.
    static constexpr size_t kMaxSamples = 2 * 60 * 60 * 30;

    int score = 0;
    std::vector<GhostSample> samples;  ///< sample k at k × kSampleSeconds into the run

    /// Where the balls were `seconds` into the run, between the samples around it; false
    /// before the run or after the last sample (the run had ended).
    bool at(double seconds, GhostSample& out) const;
    bool operator==(const GhostTrack&) const = default;
};

/// A ghost file's contents: whether the ghost is shown, and the best run's track (empty: none).
struct GhostFile {
    bool shown = false;
    GhostTrack best;
};

std::string encodeGhostFile(const GhostFile& file);
/// False with one line in `error` for a file that is not a ghost file, damaged, truncated or
/// of a newer version; never reads past `bytes`.
bool decodeGhostFile(std::string_view bytes, GhostFile& out, std::string& error);

}  // namespace game
