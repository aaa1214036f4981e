#pragma once
/// Asset bytes through SDL's RWops: files under the root on the desktop; on Android a relative
/// name (an empty root) is looked up in the APK's assets by SDL itself.

#include "platform/assets/AssetReader.h"

namespace engine {

class SdlAssetReader final : public AssetReader {
public:
    /// `root` is a folder, or empty for names SDL resolves itself (the APK's assets).
    explicit SdlAssetReader(std::string root) : root_(std::move(root)) {}
    bool read(const std::string& name, std::vector<uint8_t>& bytes, std::string& error,
              size_t maxBytes = kWhole, uint64_t offset = 0) const override;
    bool size(const std::string& name, uint64_t& bytes, std::string& error) const override;
    std::string locate(const std::string& name) const override {
        return root_.empty() ? name : root_ + "/" + name;
    }
    const std::string& root() const override { return root_; }

private:
    std::string root_;
};

}  // namespace engine
