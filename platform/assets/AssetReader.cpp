/*
 * Serves assets as plain files below a root folder. read() asks size() first, so a missing or
 * unreadable file is reported in the same words by both, and the size found there bounds how much
 * is then read.
 */
#include "platform/assets/AssetReader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/io/SafePath.h"

namespace fs = std::filesystem;

namespace engine {

bool FileAssetReader::size(const std::string& name, uint64_t& bytes, std::string& error) const {
    const std::string file = locate(name);
    std::error_code ec;
    if (std::string why; !checkReadableFile(file, why)) {
        // symlink_status does not follow links, so a link whose target is gone counts as existing
        // and is reported with the reason in `why`, not as "no such file".
        error =
            fs::exists(fs::symlink_status(file, ec)) ? file + ": " + why : "no such file " + file;
        return false;
    }
    bytes = fs::file_size(file, ec);
    if (ec) {
        error = "cannot read " + file + ": " + ec.message();
        return false;
    }
    return true;
}

bool FileAssetReader::read(const std::string& name, std::vector<uint8_t>& bytes, std::string& error,
                           size_t maxBytes, uint64_t offset) const {
    uint64_t total = 0;
    if (!size(name, total, error)) return false;
    const std::string file = locate(name);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    // With 10 bytes in the file, offset 4 and maxBytes 100 give min(6, 100) = 6. An offset at or
    // past the end gives 0, which succeeds with `bytes` empty.
    const uint64_t left = offset < total ? total - offset : 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, maxBytes));
    bytes.resize(n);
    if (n == 0) return true;
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n))) {
        error = "cannot read " + file;
        return false;
    }
    return true;
}

}  // namespace engine
