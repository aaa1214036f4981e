#pragma once
/// Writes captured frames as PNG files, through the streaming encoder of platform/io/, which
/// asks for a band of rows at a time (a full-HD frame costs a few hundred kilobytes beside
/// the file rather than several copies of the frame).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/io/PngEncoder.h"

namespace engine {

/// Fills `out` with `rows` RGBA8 rows of the frame starting `top` rows below its top, top row
/// first, `width * 4` bytes a row.
using ScreenshotRows = PngRows;

/// The alpha channel is not written: a screenshot shows what the window shows. Compressed
/// at zlib's fastest effort (a file written once, read rarely). False with `error` set (one
/// line) when the file cannot be written.
bool writeScreenshotPng(const std::string& path, int width, int height,
                        const ScreenshotRows& readRows, std::string& error);

/// The same from a whole frame in memory (RGBA8, top row first).
bool writeScreenshotPng(const std::string& path, int width, int height,
                        const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace engine
