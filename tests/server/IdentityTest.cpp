/*
 * Tests the server's rules for names, identities and request rates by direct calls, without a
 * server process or a store. Names are checked through a table of raw inputs, signatures by
 * changing one ingredient at a time, and the limiter with time points handed to it, so nothing has
 * to sleep. The tests that sign or hash initialise crypto first.
 */
#include <gtest/gtest.h>

#include "server/api/DisplayName.h"
#include "server/api/Identity.h"
#include "server/api/RateLimiter.h"

namespace {

using namespace server;

TEST(DisplayName, NormalisesSpacesAndRefusesWhatHidesOrReordersText) {
    struct Case {
        const char* raw;
        const char* name;  // nullptr: refused
    };
    // Length is counted in characters after the spaces are normalised, with 20 as the limit. The
    // U+2066 literal is split in two because the b after it would otherwise be read as part of the
    // hex escape.
    const Case cases[] = {
        {"Ada", "Ada"},
        {"  Grace   Hopper \t", "Grace Hopper"},
        {"Zo\xC3\xAB", "Zo\xC3\xAB"},                              // ë passes
        {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1\xE4\xBA\xAC"},  // CJK passes
        {"12345678901234567890", "12345678901234567890"},          // 20 characters
        {"123456789012345678901", nullptr},                        // 21
        {"", nullptr},
        {"   ", nullptr},
        {"a\nb", nullptr},
        {"a\x1b[2Jb", nullptr},
        {"evil\xE2\x80\xAEgnp.exe", nullptr},  // U+202E right-to-left override
        {"a\xE2\x81\xA6"
         "b",
         nullptr},                           // U+2066 isolate
        {"in\xE2\x80\x8Bvisible", nullptr},  // U+200B zero width space
        {"\xEF\xBB\xBFname", nullptr},       // BOM
        {"bad\xC3", nullptr},                // truncated UTF-8
        {"\xC0\xAF", nullptr},               // overlong
        {"priv\xEE\x80\x80", nullptr},       // U+E000 private use
    };
    for (const Case& c : cases) {
        NameCheck check = normaliseDisplayName(c.raw);
        if (c.name) {
            ASSERT_TRUE(check.name) << c.raw << ": " << check.error;
            EXPECT_EQ(*check.name, c.name);
        } else {
            EXPECT_FALSE(check.name) << c.raw;
            EXPECT_FALSE(check.error.empty());
            // The error must fit on one line.
            EXPECT_EQ(check.error.find('\n'), std::string::npos);
        }
    }
}

// Six digits are made from the first six characters of the id. Letters become digits too: a (10)
// gives 0 and f (15) gives 5, so two ids can share a default name and it cannot serve as a key.
TEST(DisplayName, TheDefaultComesFromThePlayerIdOnly) {
    EXPECT_EQ(defaultDisplayName("0123456789abcdef0123456789abcdef"), "Player 012345");
    EXPECT_EQ(defaultDisplayName("abcdef0000000000000000000000000"), "Player 012345");
    // A default has to pass the same check as a chosen name.
    EXPECT_TRUE(normaliseDisplayName(defaultDisplayName("ffffffffffffffffffffffffffffffff")).name);
}

TEST(Identity, SignaturesBindKeyPurposeAndContent) {
    ASSERT_TRUE(initCrypto());
    KeyPair a = makeKeyPair(), b = makeKeyPair();
    const std::string id = playerIdOf(a.publicKey);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_NE(id, playerIdOf(b.publicKey));
    // The message holds the player id and the hash of the replay, so a signature cannot be moved
    // to another run.
    const std::string msg = runMessage(id, sha256Hex("replay"));
    const std::string sig = sign(a, msg);
    EXPECT_TRUE(verifySignature(a.publicKey, msg, sig));
    EXPECT_FALSE(verifySignature(b.publicKey, msg, sig));  // another key
    EXPECT_FALSE(
        verifySignature(a.publicKey, runMessage(id, sha256Hex("replay2")), sig));  // other bytes
    // The signed text itself is passed as the content of a registration, so only the purpose
    // differs, and that alone must make the check fail.
    EXPECT_FALSE(verifySignature(a.publicKey, registerMessage(msg, 0), sig));      // other purpose
    EXPECT_FALSE(verifySignature(a.publicKey, msg, sig.substr(1)));                // truncated
    // A key one byte short is answered with false, like any other mismatch.
    EXPECT_FALSE(verifySignature(a.publicKey.substr(1), msg, sig));
}

TEST(Identity, Base64RoundTripsAndRefusesJunk) {
    ASSERT_TRUE(initCrypto());
    // Lengths 0 to 3 cover every form of padding. The last string is given its length because it
    // begins with a zero byte, where a plain C string would end.
    for (std::string s : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                          std::string("\0\xff", 2)})
        EXPECT_EQ(fromBase64(toBase64(s)), s);
    EXPECT_FALSE(fromBase64("not base64!"));
    EXPECT_FALSE(fromBase64("YWJj="));  // bad padding
    EXPECT_FALSE(
        fromBase64("e\230l\342npv\230l\342np"));  // bytes outside the alphabet (the fuzzer's find)
    // The published SHA-256 test value for "abc", in lowercase hex.
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(RateLimiter, RefillsAtItsRateUpToItsBurst) {
    // Two tokens a second, with at most three saved up.
    RateLimiter limiter(2.0, 3.0);
    // A made-up time an hour after the clock's epoch; all later times are offsets from it.
    auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("a", t0));
    EXPECT_FALSE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("b", t0));  // keys are apart
    // After 400 ms only 0.8 of a token is back. The refusal must not use that up: at 600 ms it has
    // grown to 1.2, enough for one request.
    EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::milliseconds(400)));
    EXPECT_TRUE(limiter.allow("a", t0 + std::chrono::milliseconds(600)));
    // A long pause refills to the burst, not past it.
    auto later = t0 + std::chrono::seconds(100);
    // A hundred seconds would bring 200 tokens, but the burst caps them at three, so the fourth
    // request is refused.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("a", later));
    EXPECT_FALSE(limiter.allow("a", later));
    // Zero rate and zero burst switch the limiter off; they do not refuse everything.
    RateLimiter off(0, 0);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(off.allow("x", t0));
}

}  // namespace
