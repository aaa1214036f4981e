#pragma once
/// Ogg Vorbis files through libvorbisenc: stereo, variable bit rate. The stream serial number
/// is fixed, so the same samples always give the same bytes.

#include <string>
#include <vector>

namespace assetgen {

struct Stereo {
    std::vector<float> left, right;  ///< same length, samples in -1..1
};

/// `quality` is libvorbis's VBR quality, -0.1 (smallest) to 1.0 (best). Returns false when the
/// file cannot be written or the encoder refuses the settings.
bool writeOgg(const std::string& file, const Stereo& samples, int sampleRate, float quality);

}  // namespace assetgen
