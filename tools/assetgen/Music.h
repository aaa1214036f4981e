#pragma once
/// The background music: a 16-bar synthwave loop in A minor at 100 beats a minute (Am F C G),
/// with drums, a pumping bass, a detuned pad, a sixteenth-note arpeggio through a ping-pong
/// echo and, in the second half, a lead. Stereo, 44100 Hz. Everything that rings past the end
/// of the loop is folded back onto its start, so the loop point is seamless.

#include "OggWriter.h"

namespace assetgen {

struct MusicLevels {
    float peak = 0.0f;      ///< largest |sample|
    float rms = 0.0f;       ///< over both channels
    float seamJump = 0.0f;  ///< |first − last| sample across the loop point, largest channel
};

/// Seconds of one pass of the loop.
double musicLoopSeconds();
/// Renders the loop.
Stereo renderMusic();
MusicLevels measureMusic(const Stereo& music);

/// Audio/music.ogg, and its levels on stdout.
void writeMusic(class AssetWriter& out);

}  // namespace assetgen
