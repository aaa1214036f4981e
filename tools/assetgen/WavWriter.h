#pragma once
/// RIFF/WAVE files: 16-bit signed PCM, one channel.

#include <string>
#include <vector>

namespace assetgen {

/// Samples are in -1..1; values outside are clipped.
bool writeWav(const std::string& file, const std::vector<float>& samples, int sampleRate);

}  // namespace assetgen
