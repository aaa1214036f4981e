#pragma once
/// Writes captured frames as PNG files.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// RGBA8 rows, top row first. The alpha channel is written opaque: a screenshot shows what
/// the window shows. False with `error` set (one line) when the file cannot be written.
bool writeScreenshotPng(const std::string& path, int width, int height,
                        const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace engine
