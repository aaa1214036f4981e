/*
 * Puts each asset in its own file under the root and tallies the outcome. A writer gets its path
 * from prepare(), encodes, then reports through done(). The mutex covers only the tally, so jobs
 * encode in parallel.
 */
#include "AssetWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "PngWriter.h"
#include "WavWriter.h"

namespace assetgen {

std::filesystem::path AssetWriter::prepare(const std::string& path, const char* ext) {
    // The extension is appended, not substituted, so a dotted name survives: "a/v1.2" gives
    // "a/v1.2.png".
    std::filesystem::path file = root_ / (path + ext);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // The path is still returned, so the write is tried anyway and can add a second error.
    if (ec) {
        std::lock_guard lock(mutex_);
        errors_.push_back(file.parent_path().string() + ": " + ec.message());
    }
    return file;
}

void AssetWriter::done(bool ok, const std::filesystem::path& file, const char* what) {
    std::lock_guard lock(mutex_);
    if (ok)
        ++written_;
    else
        errors_.push_back(file.string() + ": cannot write " + what);
}

void AssetWriter::png(const std::string& path, const Raster& image) {
    auto file = prepare(path, ".png");
    done(writePng(file.string(), image.width(), image.height(), image.bytes()), file, "PNG");
}

void AssetWriter::wav(const std::string& path, const std::vector<float>& samples, int sampleRate) {
    auto file = prepare(path, ".wav");
    done(writeWav(file.string(), samples, sampleRate), file, "WAV");
}

void AssetWriter::ogg(const std::string& path, const Stereo& samples, int sampleRate) {
    auto file = prepare(path, ".ogg");
    done(writeOgg(file.string(), samples, sampleRate, 0.4f), file, "Ogg Vorbis");
}

void AssetWriter::material(const std::string& path, const std::string& text) {
    auto file = prepare(path, ".mat");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes buffered text, so a late write failure reaches the stream state tested next.
    out.close();
    done(static_cast<bool>(out), file, "material");
}

}  // namespace assetgen
