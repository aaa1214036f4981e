#pragma once
/// PNG files from 8-bit RGBA rows (top row first).

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

bool writePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace assetgen
