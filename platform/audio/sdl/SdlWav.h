#pragma once
/// WAV files read by SDL and converted to the mixer's format (16-bit, the mixer's rate); mono
/// stays mono, anything wider becomes stereo. Needs no audio device.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/mix/Mixer.h"

namespace engine {

/// Null with `error` set (SDL's reason) when the bytes are not a WAV file SDL reads.
std::unique_ptr<PcmClip> decodeWav(const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace engine
