#pragma once
/// The four sound effects, synthesised: a falling "whoomp", a sparkly bonus blip, a rising
/// level-up arpeggio and a short fanfare for a new best. Mono, 44100 Hz.

#include <vector>

#include "AssetWriter.h"

namespace assetgen {

constexpr int kSampleRate = 44100;

std::vector<float> fallSound();
std::vector<float> bonusSound();
std::vector<float> levelUpSound();
std::vector<float> highScoreSound();

void writeSounds(AssetWriter& out);

}  // namespace assetgen
