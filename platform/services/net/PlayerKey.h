#pragma once
/// The player's identity on the score server: an Ed25519 key pair (libsodium) made on this
/// device the first time it is needed and kept in the game's preference folder as
/// `player-key` (the 64-byte secret key, owner-only permissions, written to a fresh file and
/// renamed into place, never replacing a key that is there). The server knows only the public
/// half; the player id is derived from it. The secret key never leaves this object (it signs
/// here) and is never logged.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class PlayerKey {
public:
    static constexpr const char* kFileName = "player-key";

    /// Loads the key in `folder`, or makes one there. nullopt with `why` (one line) when the
    /// file is damaged or the folder cannot take it.
    static std::optional<PlayerKey> loadOrCreate(const std::string& folder, std::string& why);

    PlayerKey(const PlayerKey&) = delete;
    PlayerKey& operator=(const PlayerKey&) = delete;
    PlayerKey(PlayerKey&& other) noexcept;
    PlayerKey& operator=(PlayerKey&&) = delete;
    ~PlayerKey();

    /// 32 raw bytes.
    const std::string& publicKey() const { return public_; }
    /// 32 hex digits: the first 16 bytes of BLAKE2b of the public key, as the server names it.
    const std::string& playerId() const { return id_; }
    /// The 64-byte detached signature of `message`.
    std::string sign(std::string_view message) const;

private:
    PlayerKey() = default;
    std::string secret_, public_, id_;
};

/// Standard base64 with padding.
std::string base64Of(std::string_view bytes);
/// Lower-case hex SHA-256 of `bytes`.
std::string sha256HexOf(std::string_view bytes);

}  // namespace engine
