/*
 * Loads or creates the secret key file, then derives the public key and player id from it and
 * signs with it. `loadOrCreate` is the one way in: it starts libsodium, tries `readKey`, and turns
 * to `writeKey` just when no file exists. If two launches race, the rename lets one key win and
 * the loser reads that one back, so both end up as the same player. Buffers that held the secret
 * are wiped after use, and the destructor wipes the object's copy.
 */
#include "platform/services/net/PlayerKey.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/io/AtomicFile.h"
#include "platform/io/PrintableText.h"

namespace engine {

namespace {

std::string hexOf(const unsigned char* p, size_t n) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        // High half first: the byte 0x3f comes out as "3f".
        out += kHex[p[i] >> 4];
        out += kHex[p[i] & 15];
    }
    return out;
}

/// Reads the key file: exactly the secret key's bytes, a regular file of ours.
bool readKey(const std::string& path, std::string& secret, std::string& why, bool& missing) {
    missing = false;
    // With O_NOFOLLOW a symbolic link at this path makes the open fail with an error other than
    // ENOENT, so it counts as unreadable and not as missing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        why = "cannot read " + printable(path) + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The spare byte exposes a file that is too long: it reads as 65 bytes and fails the length
    // test, where a 64-byte buffer would accept its first 64.
    unsigned char buf[crypto_sign_SECRETKEYBYTES + 1];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Someone widened the permissions: the key is ours to keep private.
        if ((st.st_mode & 077) != 0) ::fchmod(fd, 0600);
        n = ::read(fd, buf, sizeof buf);
    }
    ::close(fd);
    if (n != static_cast<ssize_t>(crypto_sign_SECRETKEYBYTES)) {
        why = printable(path) + " is not a player key (move it away to start a new player)";
        sodium_memzero(buf, sizeof buf);
        return false;
    }
    secret.assign(reinterpret_cast<const char*>(buf), crypto_sign_SECRETKEYBYTES);
    sodium_memzero(buf, sizeof buf);
    return true;
}

/// Writes a new secret key to a fresh owner-only file and renames it into place unless a key
/// is there already (then that one is kept: another launch made it first).
bool writeKey(const std::string& folder, const std::string& path, const std::string& secret,
              std::string& why, bool& taken) {
    taken = false;
    std::string tmp = folder + "/." + PlayerKey::kFileName + "-XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // 0600
    if (fd < 0) {
        why = "cannot write a player key in " + printable(folder) + ": " + std::strerror(errno);
        return false;
    }
    const bool ok =
        ::fchmod(fd, 0600) == 0 &&
        ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) &&
        ::fsync(fd) == 0;
    // Taken before `close`, which may set errno itself.
    const int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        why = "cannot write a player key in " + printable(folder) + ": " + std::strerror(err);
        return false;
    }
    if (!renameNoReplace(tmp, path, why, &taken)) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::optional<PlayerKey> PlayerKey::loadOrCreate(const std::string& folder, std::string& why) {
    // A repeated `sodium_init` returns 1, so just a negative result is a failure.
    if (sodium_init() < 0) {
        why = "the signing library cannot start (no source of randomness)";
        return std::nullopt;
    }
    const std::string path = folder + "/" + kFileName;
    PlayerKey key;
    bool missing = false;
    if (!readKey(path, key.secret_, why, missing)) {
        // A file that exists but cannot be used ends the attempt here; making a new key would give
        // the player another id.
        if (!missing) return std::nullopt;
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        key.secret_.assign(reinterpret_cast<const char*>(sk), sizeof sk);
        sodium_memzero(sk, sizeof sk);
        bool taken = false;
        if (!writeKey(folder, path, key.secret_, why, taken)) {
            if (!taken) return std::nullopt;
            // Another launch wrote its key first: that one is the player.
            if (!readKey(path, key.secret_, why, missing)) return std::nullopt;
        }
    }
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    // The file holds just the secret key, so a loaded and a new key both get their public half
    // here.
    crypto_sign_ed25519_sk_to_pk(pk, reinterpret_cast<const unsigned char*>(key.secret_.data()));
    key.public_.assign(reinterpret_cast<const char*>(pk), sizeof pk);
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, pk, sizeof pk, nullptr, 0);
    key.id_ = hexOf(hash, sizeof hash);
    // A first launch arrives with `readKey`'s "cannot read" message still in `why`.
    why.clear();
    return key;
}

PlayerKey::PlayerKey(PlayerKey&& other) noexcept
    : secret_(std::move(other.secret_)),
      public_(std::move(other.public_)),
      id_(std::move(other.id_)) {}

PlayerKey::~PlayerKey() {
    if (!secret_.empty()) sodium_memzero(secret_.data(), secret_.size());
}

std::string PlayerKey::sign(std::string_view message) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), reinterpret_cast<const unsigned char*>(secret_.data()));
    return std::string(reinterpret_cast<const char*>(sig), sizeof sig);
}

std::string base64Of(std::string_view bytes) {
    // The length macro counts the closing NUL: 32 bytes need 44 characters, so 45 are reserved and
    // the resize below drops the extra one.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string sha256HexOf(std::string_view bytes) {
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return hexOf(h, sizeof h);
}

}  // namespace engine
