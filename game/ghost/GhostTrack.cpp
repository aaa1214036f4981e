/*
 * Turns a run's track into bytes and back, and looks up ball positions between its samples.
 * Encoding writes the body first, because the header in front of it carries the body's length and
 * checksum. Decoding goes through magic, version, length and checksum before it parses the body.
 * Both directions keep six running values, left x, y, z and then right x, y, z, so the two loops
 * must change together.
 */
#include "game/ghost/GhostTrack.h"

#include <cmath>
#include <cstring>

#include "platform/app/Replay.h"

namespace game {

namespace {

constexpr char kMagic[4] = {'D', 'H', 'G', 'H'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeader = 16;
// A power of two, so scaling only moves the exponent and the rounding in quantize is the one loss:
// 1.5 is stored as 1536.
constexpr float kUnits = 1024.0f;

void putU16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
uint32_t getU32(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return v;
}
// Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
// 0x02.
void putVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}
// Moves the sign into bit 0 so that small changes either way stay short: 0, -1, 1, -2 become 0, 1,
// 2, 3, and -64 to 63 fit in one byte.
void putSigned(std::string& out, int64_t v) {
    putVarint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

// Reads varints from the front of `b`. Once a read fails, `ok` stays false and that read yields 0,
// so a caller may run a whole loop and test `ok` once after it.
struct Reader {
    std::string_view b;
    size_t at = 0;
    bool ok = true;
    uint64_t varint() {
        uint64_t v = 0;
        // Ten bytes at most (shifts 0 to 63): a longer chain of continuation bytes fails like a
        // truncated one.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= b.size()) break;
            const auto c = static_cast<uint8_t>(b[at++]);
            v |= static_cast<uint64_t>(c & 0x7f) << shift;
            if (!(c & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    int64_t signedVarint() {
        const uint64_t z = varint();
        // Undoes the zigzag: 3 gives 1 ^ -1 = -2.
        return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
    }
};

int32_t quantize(float v) {
    // Far past any track: kept in range rather than wrapped.
    const float q = std::round(v * kUnits);
    // Both limits fit int32_t, so the cast is defined. fmin returns its other argument for a NaN,
    // which therefore ends up as 2.0e9.
    return static_cast<int32_t>(std::fmax(-2.0e9f, std::fmin(2.0e9f, q)));
}

}  // namespace

// Interpolates linearly: 0.05 s is k = 1.5, halfway between samples 1 and 2. `out` is left alone
// when the result is false.
bool GhostTrack::at(double seconds, GhostSample& out) const {
    if (samples.empty() || seconds < 0.0) return false;
    const double k = seconds / kSampleSeconds;
    const auto i = static_cast<size_t>(k);
    // The last sample has no successor to blend with, so it answers only for its exact time. This
    // test also keeps samples[i + 1] below in range.
    if (i + 1 >= samples.size()) {
        if (i + 1 == samples.size() && k == static_cast<double>(i)) {
            out = samples.back();
            return true;
        }
        return false;
    }
    const auto f = static_cast<float>(k - static_cast<double>(i));
    const GhostSample& a = samples[i];
    const GhostSample& b = samples[i + 1];
    out.left = a.left + (b.left - a.left) * f;
    out.right = a.right + (b.right - a.right) * f;
    return true;
}

std::string encodeGhostFile(const GhostFile& file) {
    std::string body;
    const GhostTrack& t = file.best;
    // Only a guess to save reallocations; a sample may take fewer or more bytes than nine.
    body.reserve(16 + t.samples.size() * 9);
    putSigned(body, t.score);
    putVarint(body, t.samples.size());
    int32_t last[6] = {0, 0, 0, 0, 0, 0};
    for (const GhostSample& s : t.samples) {
        const float v[6] = {s.left.x, s.left.y, s.left.z, s.right.x, s.right.y, s.right.z};
        for (int c = 0; c < 6; ++c) {
            const int32_t q = quantize(v[c]);
            // Taken in 64 bits: two clamped values can lie 4.0e9 apart, which overflows int32_t.
            // The change is from the last rounded value, not the last float, so rounding errors
            // don't add up along the track.
            putSigned(body, static_cast<int64_t>(q) - last[c]);
            last[c] = q;
        }
    }
    std::string out(kMagic, 4);
    putU16(out, kVersion);
    putU16(out, file.shown ? 1 : 0);
    putU32(out, static_cast<uint32_t>(body.size()));
    putU32(out, engine::crc32(body));
    return out + body;
}

bool decodeGhostFile(std::string_view bytes, GhostFile& out, std::string& error) {
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        error = "not a ghost file";
        return false;
    }
    const auto version = static_cast<uint16_t>(static_cast<uint8_t>(bytes[4]) |
                                               (static_cast<uint8_t>(bytes[5]) << 8));
    if (version > kVersion) {
        error = "a ghost file of a newer version (" + std::to_string(version) + ")";
        return false;
    }
    const uint32_t length = getU32(bytes, 8);
    const std::string_view body = bytes.substr(kHeader);
    // An exact match, so extra bytes at the end are refused as well as missing ones.
    if (body.size() != length) {
        error = "a ghost file of the wrong length (truncated?)";
        return false;
    }
    if (engine::crc32(body) != getU32(bytes, 12)) {
        error = "a damaged ghost file (checksum)";
        return false;
    }
    // Filled aside and moved to `out` at the very end, so a failed decode leaves the caller's data
    // as it was.
    GhostFile file;
    file.shown = (static_cast<uint8_t>(bytes[6]) & 1) != 0;
    Reader r{body};
    file.best.score = static_cast<int>(r.signedVarint());
    const uint64_t count = r.varint();
    // Every sample takes at least six bytes: a count beyond that is a lie, not a size to
    // allocate.
    if (!r.ok || count > GhostTrack::kMaxSamples || count > (body.size() - r.at) / 6) {
        error = "a damaged ghost file (sample count)";
        return false;
    }
    file.best.samples.resize(static_cast<size_t>(count));
    int64_t last[6] = {0, 0, 0, 0, 0, 0};
    for (GhostSample& s : file.best.samples) {
        float v[6];
        for (int c = 0; c < 6; ++c) {
            last[c] += r.signedVarint();
            v[c] = static_cast<float>(last[c]) / kUnits;
        }
        s.left = {v[0], v[1], v[2]};
        s.right = {v[3], v[4], v[5]};
    }
    // Catches any read that failed in the loop, and body bytes left over after the last sample.
    if (!r.ok || r.at != body.size()) {
        error = "a damaged ghost file (samples)";
        return false;
    }
    out = std::move(file);
    return true;
}

}  // namespace game
