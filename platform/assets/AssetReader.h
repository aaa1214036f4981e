#pragma once
/// Where the asset store's bytes come from. Assets are named relative to the asset root with
/// '/' ("Audio/fall.wav"); the store checks a name is safe before it asks. Headless the bytes
/// are plain files under a folder; the SDL build reads through SDL's RWops, which on Android
/// also reach the assets packed inside the APK, where no file exists.
///
/// A reader is shared: the store, the sound backend and the renderer read through the same one,
/// so it must not change once made. Reads may come from the main thread only.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AssetReader {
public:
    static constexpr size_t kWhole = std::numeric_limits<size_t>::max();

    virtual ~AssetReader() = default;
    /// Replaces `bytes` with at most `maxBytes` bytes of `name` from `offset` on (all of it by
    /// default; fewer where the file ends). False with `error` set (one line naming the file)
    /// when it cannot be read.
    virtual bool read(const std::string& name, std::vector<uint8_t>& bytes, std::string& error,
                      size_t maxBytes = kWhole, uint64_t offset = 0) const = 0;
    /// The size of `name` in bytes.
    virtual bool size(const std::string& name, uint64_t& bytes, std::string& error) const = 0;
    /// The asset's location for messages, e.g. "/usr/share/duohop/assets/Audio/fall.wav".
    virtual std::string locate(const std::string& name) const = 0;
    /// The folder names are relative to, for messages; empty where the platform resolves them.
    virtual const std::string& root() const = 0;
};

/// Plain files under `root`.
class FileAssetReader final : public AssetReader {
public:
    explicit FileAssetReader(std::string root) : root_(std::move(root)) {}
    bool read(const std::string& name, std::vector<uint8_t>& bytes, std::string& error,
              size_t maxBytes = kWhole, uint64_t offset = 0) const override;
    bool size(const std::string& name, uint64_t& bytes, std::string& error) const override;
    std::string locate(const std::string& name) const override { return root_ + "/" + name; }
    const std::string& root() const override { return root_; }

private:
    std::string root_;
};

}  // namespace engine
