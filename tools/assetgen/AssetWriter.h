#pragma once
/// Writes assets under one output folder by asset path ("UI/button" → OUTPUT/UI/button.png),
/// creating folders as needed. Every failure is remembered so main can report them all and
/// exit non-zero instead of leaving a half-written asset folder unnoticed. Safe to use from
/// several generation jobs at once.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "OggWriter.h"
#include "Raster.h"

namespace assetgen {

class AssetWriter {
public:
    explicit AssetWriter(std::filesystem::path root) : root_(std::move(root)) {}

    void png(const std::string& path, const Raster& image);
    /// 16-bit PCM mono; samples in -1..1 are clipped.
    void wav(const std::string& path, const std::vector<float>& samples, int sampleRate);
    /// Ogg Vorbis, stereo, at a quality that keeps music small and clean.
    void ogg(const std::string& path, const Stereo& samples, int sampleRate);
    void material(const std::string& path, const std::string& text);

    int written() const { return written_; }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    std::filesystem::path prepare(const std::string& path, const char* ext);
    void done(bool ok, const std::filesystem::path& file, const char* what);
    std::filesystem::path root_;
    std::mutex mutex_;
    int written_ = 0;
    std::vector<std::string> errors_;
};

}  // namespace assetgen
