#pragma once
/// Who a request comes from, proven by Ed25519 signatures (libsodium). A player is a key pair
/// made on the player's device; the server keeps only the public half, and the player's id
/// is derived from it, so nobody can claim another player's id. There are no passwords.
///
/// Signed messages carry a purpose prefix, so a signature made for one kind of request never
/// passes as another.

#include <optional>
#include <string>
#include <string_view>

namespace server {

/// Loads libsodium; false when it cannot start (no entropy source).
bool initCrypto();

/// 32 hex digits: the first 16 bytes of BLAKE2b of the public key.
std::string playerIdOf(std::string_view publicKey);
/// Whether `signature` (64 raw bytes) is `publicKey`'s signature of `message`.
bool verifySignature(std::string_view publicKey, std::string_view message,
                     std::string_view signature);

/// What a client signs to register or rename: "duohop-register\n" name "\n" Unix seconds.
std::string registerMessage(std::string_view name, long long timestamp);
/// What a client signs to submit a run: "duohop-run\n" its player id "\n" the hex SHA-256 of
/// the replay's bytes.
std::string runMessage(std::string_view playerId, std::string_view replaySha256Hex);

std::string sha256Hex(std::string_view bytes);
std::string toHex(std::string_view bytes);

/// Standard base64 with padding; nullopt for anything else.
std::optional<std::string> fromBase64(std::string_view text);
std::string toBase64(std::string_view bytes);

/// A key pair for tests and the load test's clients.
struct KeyPair {
    std::string publicKey, secretKey;
};
KeyPair makeKeyPair();
std::string sign(const KeyPair& key, std::string_view message);

}  // namespace server
