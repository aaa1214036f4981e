/*
 * Wraps libsodium for the API: it derives player ids from public keys, builds the exact texts that
 * clients sign, and makes and checks the signatures. Keys and signatures travel through it as raw
 * bytes held in strings, with hex and base64 as their text forms. `initCrypto` has to succeed
 * before the other functions are used.
 */
#include "server/api/Identity.h"

#include <sodium.h>

namespace server {

bool initCrypto() {
    return sodium_init() >= 0;
}

// libsodium also writes a closing NUL, so two bytes need a buffer of five characters, and the last
// is dropped.
std::string toHex(std::string_view bytes) {
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                   bytes.size());
    out.pop_back();
    return out;
}

// The output length is a parameter of BLAKE2b itself, so a 16-byte digest is not a longer one cut
// short. Changing the size or the hash would give every player a new id.
std::string playerIdOf(std::string_view publicKey) {
    unsigned char h[16];
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(publicKey.data()),
                       publicKey.size(), nullptr, 0);
    return toHex(std::string_view(reinterpret_cast<const char*>(h), sizeof h));
}

bool verifySignature(std::string_view publicKey, std::string_view message,
                     std::string_view signature) {
    // libsodium gets bare pointers for the key and signature and reads fixed lengths from them, so
    // a short string must be turned away first.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.data()),
               reinterpret_cast<const unsigned char*>(message.data()), message.size(),
               reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

// The signature covers these exact bytes, so the name must be spelled as the client signed it.
// There is no newline after the timestamp.
std::string registerMessage(std::string_view name, long long timestamp) {
    return "duohop-register\n" + std::string(name) + "\n" + std::to_string(timestamp);
}

// Signing the hash ties the signature to one replay and one player. `sha256Hex` gives lower-case
// digits, and a client must sign the same case.
std::string runMessage(std::string_view playerId, std::string_view replaySha256Hex) {
    return "duohop-run\n" + std::string(playerId) + "\n" + std::string(replaySha256Hex);
}

std::string sha256Hex(std::string_view bytes) {
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return toHex(std::string_view(reinterpret_cast<const char*>(h), sizeof h));
}

std::optional<std::string> fromBase64(std::string_view text) {
    // libsodium 1.0.18's decoder takes bytes above 0x7f for digits; only the alphabet passes.
    for (char c : text) {
        const bool digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
        if (!digit) return std::nullopt;
    }
    // Room for the largest result: 8 characters decode to at most 6 bytes and get 9. `len` then
    // holds the real size.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t len = 0;
    const char* end = nullptr;
    // Given an `end` pointer, the decoder reports success even when it stops early, so the end is
    // compared too: "QUI=QUI=" stops after the first four characters and is refused. Empty text
    // decodes to an empty string.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

std::string toBase64(std::string_view bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}

KeyPair makeKeyPair() {
    KeyPair k{std::string(crypto_sign_PUBLICKEYBYTES, '\0'),
              std::string(crypto_sign_SECRETKEYBYTES, '\0')};
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.publicKey.data()),
                        reinterpret_cast<unsigned char*>(k.secretKey.data()));
    return k;
}

// The secret key's length is not checked, so the pair must come from `makeKeyPair` or have the
// same sizes.
std::string sign(const KeyPair& key, std::string_view message) {
    std::string sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         reinterpret_cast<const unsigned char*>(key.secretKey.data()));
    return sig;
}

}  // namespace server
