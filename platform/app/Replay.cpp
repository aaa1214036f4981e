/*
 * Turns a recorded session into a compact byte string and back, and carries input events between
 * live Input and a recording. encodeReplay writes the body through Writer and puts a header in
 * front; decodeReplay checks that header, then reads the body through Reader in the same order, so
 * the two must change together. The steps come before the events because an event's frame is
 * checked against the frame count. Both event coders run a PositionCache through the same moves,
 * which is what makes a cached place mean the same position on both sides. loadReplay adds the
 * file access.
 */
#include "platform/app/Replay.h"

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <sstream>
#include "platform/core/Bits.h"

#include "platform/io/PrintableText.h"
#include "platform/io/SafePath.h"

namespace engine {

namespace {

constexpr char kMagic[4] = {'D', 'H', 'R', 'P'};
// 4 bytes of magic, 2 of format version, 2 reserved, 4 of body length and 4 of checksum.
constexpr size_t kHeaderBytes = 16;
constexpr size_t kMaxVersionBytes = 64;
constexpr size_t kMaxPrefs = 4096;
constexpr size_t kMaxPrefKeyBytes = 256;
// Bounds the recorded screen size and also the event positions, which may be negative down to the
// same distance.
constexpr float kMaxScreenSide = 65536.0f;
constexpr int32_t kMaxFinger = 1 << 20;

// A frame's step is one nibble: a tick delta of -7 … +6 from the frame before, or an escape
// whose value follows in the escape block.
constexpr int kMinDelta = -7;
// The deltas -7 … +6 take codes 0 … 13, which leaves exactly 14 and 15 of the nibble for the two
// escapes. Widening the range would collide with them.
constexpr int kMaxDelta = 6;
constexpr uint8_t kCodeTicks = 14;  ///< escape: the frame's ticks as a varint
constexpr uint8_t kCodeRaw = 15;    ///< escape: the frame's seconds as a double

// Appends values to a growing byte string. Each method has a counterpart in Reader that must undo
// it exactly.
class Writer {
public:
    std::string bytes;

    void u8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    // Writes the low `n` bytes of `v`, lowest first, whatever the machine's own byte order: 0x1234
    // with n = 2 gives 34 12.
    void fixed(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Seven bits per byte, lowest group first, with the top bit set on all but the last byte. 300
    // becomes AC 02: its low seven bits are 44 (2C) plus the marker, then 300 >> 7 = 2.
    void varint(uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<uint8_t>(v));
    }
    // Zigzag: the sign moves to the lowest bit so that small negative numbers stay short too. 0,
    // -1, 1, -2 become 0, 1, 2, 3; a plain cast of -1 would take ten bytes.
    void svarint(int64_t v) {
        varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
    }
    // Floats travel as their bit patterns, so a decoded value is identical to the recorded one,
    // with no rounding through text.
    void f32(float v) { fixed(bitCast<uint32_t>(v), 4); }
    void f64(double v) { fixed(bitCast<uint64_t>(v), 8); }
    void text(std::string_view s) {
        varint(s.size());
        bytes.append(s);
    }
};

/// Bounds-checked reading; the first fault sticks and every later read returns zeros.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    size_t left() const { return bytes_.size() - pos_; }
    // Keeps the first reason only, since later ones are mostly consequences of it. `why` must not
    // be empty: an empty error_ is what failed() takes for success.
    void fail(const std::string& why) {
        if (error_.empty()) error_ = why;
    }

    uint8_t u8(const char* what) {
        if (failed()) return 0;
        if (pos_ >= bytes_.size()) {
            fail(std::string("ends inside ") + what);
            return 0;
        }
        return static_cast<uint8_t>(bytes_[pos_++]);
    }
    // Running out of bytes part-way leaves the missing ones zero, so the result means nothing
    // until failed() has been tested.
    uint64_t fixed(int n, const char* what) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(u8(what)) << (8 * i);
        return v;
    }
    uint64_t varint(const char* what) {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = u8(what);
            if (failed()) return 0;
            // The tenth byte has room for bit 63 alone. Anything above 1 there, a continuation
            // mark included, would overflow 64 bits and ends in the error below.
            if (shift == 63 && b > 1) break;
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        fail(std::string("overlong number in ") + what);
        return 0;
    }
    int64_t svarint(const char* what) {
        const uint64_t z = varint(what);
        // Undoes the zigzag: z = 5 gives 2 ^ -1 = -3, and z = 4 gives 2 ^ 0 = 2.
        return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
    }
    /// A count of items of at least `minBytes` each, checked against what is left.
    size_t count(const char* what, size_t minBytes, size_t limit) {
        const uint64_t n = varint(what);
        if (failed()) return 0;
        // Dividing what is left, rather than multiplying n, cannot overflow. This also keeps a
        // tiny input from claiming a huge count and making the caller allocate for it: 10 bytes
        // left at 2 bytes each allow at most 5 items.
        if (n > limit || n > left() / minBytes) {
            fail(std::string("impossible count of ") + what + " (" + std::to_string(n) + ")");
            return 0;
        }
        return static_cast<size_t>(n);
    }
    float f32(const char* what) { return bitCast<float>(static_cast<uint32_t>(fixed(4, what))); }
    double f64(const char* what) { return bitCast<double>(fixed(8, what)); }
    std::string text(const char* what, size_t limit) {
        const size_t n = count(what, 1, limit);
        if (failed()) return {};
        std::string s(bytes_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    // The result is a view into the input, not a copy, so it is valid only as long as the bytes
    // the Reader was given.
    std::string_view take(size_t n, const char* what) {
        if (failed()) return {};
        if (n > left()) {
            fail(std::string("ends inside ") + what);
            return {};
        }
        std::string_view s = bytes_.substr(pos_, n);
        pos_ += n;
        return s;
    }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
    std::string error_;
};

// A step of zero seconds is allowed; NaN, infinities, negative steps and anything beyond one
// second are not.
bool validStep(double seconds) {
    return std::isfinite(seconds) && seconds >= 0.0 && seconds <= 1.0;
}

bool hasPosition(ReplayEvent::Kind k) {
    return k == ReplayEvent::Kind::TouchDown || k == ReplayEvent::Kind::TouchMove ||
           k == ReplayEvent::Kind::Resize;
}
// Relies on the order of ReplayEvent::Kind: the touch kinds must stay in front, with TouchCancel
// the last of them.
bool isTouch(ReplayEvent::Kind k) {
    return k <= ReplayEvent::Kind::TouchCancel;
}

// Writes one nibble per frame, then the byte size of the escape block, then that block. The frame
// count is not written here; encodeReplay puts it just before.
void encodeSteps(const Replay& r, Writer& w) {
    Writer escapes;
    // Two frames per byte, rounded up: 5 frames take 3 bytes, and the high half of the last one
    // stays zero, as decodeSteps demands.
    std::string nibbles((r.frameTicks.size() + 1) / 2, '\0');
    int64_t prev = 0;
    for (size_t k = 0; k < r.frameTicks.size(); ++k) {
        uint8_t code;
        const auto raw = r.rawSteps.find(static_cast<uint32_t>(k));
        // A raw step leaves `prev` alone, so the next delta counts from the last frame that had
        // ticks. The decoder skips its own update in the same way.
        if (raw != r.rawSteps.end()) {
            code = kCodeRaw;
            escapes.f64(raw->second);
        } else {
            const int64_t ticks = r.frameTicks[k];
            const int64_t delta = ticks - prev;
            if (delta >= kMinDelta && delta <= kMaxDelta) {
                // After a frame of 16 ticks, one of 18 has delta 2 and code 9; the decoder gets
                // back 16 + 9 - 7 = 18. The first frame is measured from 0.
                code = static_cast<uint8_t>(delta - kMinDelta);
            } else {
                code = kCodeTicks;
                escapes.varint(static_cast<uint64_t>(ticks));
            }
            prev = ticks;
        }
        // Even frames fill the low half of the byte, odd frames the high half.
        nibbles[k / 2] =
            static_cast<char>(static_cast<uint8_t>(nibbles[k / 2]) | (k % 2 ? code << 4 : code));
    }
    w.bytes.append(nibbles);
    w.varint(escapes.bytes.size());
    w.bytes.append(escapes.bytes);
}

// Fills frameTicks and rawSteps. tickSeconds must already be decoded, because each step is checked
// in seconds. On failure `r` may be half filled, which decodeReplay clears.
void decodeSteps(Reader& in, Replay& r) {
    const uint64_t count = in.varint("frames");
    // Two frames per byte.
    if (!in.failed() && count > 2 * static_cast<uint64_t>(in.left()))
        in.fail("impossible count of frames (" + std::to_string(count) + ")");
    if (in.failed()) return;
    const auto frames = static_cast<size_t>(count);
    const std::string_view nibbles = in.take((frames + 1) / 2, "frame steps");
    const size_t escapeBytes = in.count("frame step escapes", 1, SIZE_MAX);
    // The escapes get a Reader of their own, so a bad escape cannot run on into the fields after
    // the block. Its error is handed to `in` at the end.
    Reader esc(in.take(escapeBytes, "frame step escapes"));
    if (in.failed()) return;
    r.frameTicks.assign(frames, 0);
    int64_t prev = 0;
    for (size_t k = 0; k < frames && !esc.failed(); ++k) {
        const uint8_t byte = static_cast<uint8_t>(nibbles[k / 2]);
        const uint8_t code = k % 2 ? byte >> 4 : byte & 0x0f;
        if (code == kCodeRaw) {
            // The frame's entry in frameTicks stays 0; frameSeconds looks in rawSteps first and
            // never reads it.
            const double s = esc.f64("frame step escapes");
            if (!validStep(s)) esc.fail("a frame step outside 0 … 1 s");
            r.rawSteps.emplace(static_cast<uint32_t>(k), s);
            continue;
        }
        const int64_t ticks = code == kCodeTicks
                                  ? static_cast<int64_t>(esc.varint("frame step escapes"))
                                  : prev + code + kMinDelta;
        // Catches a delta that goes below zero as well as an escape of 2^63 or more, which the
        // cast to int64_t has turned negative.
        if (ticks < 0 || ticks > UINT32_MAX) {
            esc.fail("a frame step of negative or impossible ticks");
            break;
        }
        r.frameTicks[k] = static_cast<uint32_t>(ticks);
        prev = ticks;
        if (!validStep(r.frameSeconds(static_cast<uint32_t>(k))))
            esc.fail("a frame step outside 0 … 1 s");
    }
    if (!esc.failed() && esc.left()) esc.fail("stray bytes after the frame steps");
    if (esc.failed()) in.fail(esc.error());
    // The unused half byte of an odd count must be zero. An odd count also means there is at least
    // one byte, so back() is valid.
    if (frames % 2 && !in.failed() && (static_cast<uint8_t>(nibbles.back()) >> 4))
        in.fail("stray bits after the last frame step");
}

/// The last few positions written, most recent first: a tap where one was before (the same
/// spot of a half, a button) is written as its place here instead of two floats.
class PositionCache {
public:
    // Four places, because the tag byte has two bits for the place.
    static constexpr int kSize = 4;
    /// The place of `p` (bit for bit), or -1.
    int find(Vec2 p) const {
        // Comparing bits rather than values keeps 0.0 and -0.0 apart, so a cached place gives back
        // exactly the floats that were recorded.
        for (int i = 0; i < count_; ++i)
            if (bitCast<uint64_t>(slots_[i]) == bitCast<uint64_t>(p)) return i;
        return -1;
    }
    Vec2 at(int i) const { return slots_[i]; }
    int count() const { return count_; }
    /// Moves the position at `i` (or a new one, i = -1) to the front.
    void use(int i, Vec2 p) {
        if (i < 0) {
            // A new position takes the next free slot, or the last one once all four are full,
            // which drops the position unused for longest.
            i = count_ < kSize ? count_++ : kSize - 1;
        }
        // Shifts the entries in front of `i` back by one. With A B C D and i = 2 the order becomes
        // C A B D.
        for (; i > 0; --i) slots_[i] = slots_[i - 1];
        slots_[0] = p;
    }

private:
    Vec2 slots_[kSize] = {};
    int count_ = 0;
};

// An event's tag byte: the kind in bits 0-3; a key's key in bits 4-5; for an event with a
// position, bit 6 says it is in the position cache, at the place in bits 4-5.
constexpr uint8_t kCachedBit = 0x40;

// Each event is the gap in frames since the event before, the tag byte, then the finger and
// position if its kind has them. Events must be sorted by frame: the gap is unsigned, and a step
// backwards would wrap to a huge number.
void encodeEvents(const Replay& r, Writer& w) {
    w.varint(r.events.size());
    uint32_t prev = 0;
    PositionCache cache;
    for (const ReplayEvent& e : r.events) {
        w.varint(e.frame - prev);
        prev = e.frame;
        uint8_t tag = static_cast<uint8_t>(e.kind);
        if (e.kind == ReplayEvent::Kind::Key) tag |= static_cast<uint8_t>(e.key) << 4;
        const int cached = hasPosition(e.kind) ? cache.find(e.pos) : -1;
        // Place 2 in the cache gives 0x40 | 0x20 = 0x60 on top of the kind, and the two floats are
        // left out.
        if (cached >= 0) tag |= kCachedBit | cached << 4;
        w.u8(tag);
        if (isTouch(e.kind)) w.svarint(e.finger);
        if (hasPosition(e.kind)) {
            if (cached < 0) {
                w.f32(e.pos.x);
                w.f32(e.pos.y);
            }
            // Runs for cached and new positions alike; the decoder repeats the same move, or later
            // places would point at other positions.
            cache.use(cached, e.pos);
        }
    }
}

void decodeEvents(Reader& in, Replay& r) {
    // The smallest event is two bytes, a one-byte gap and the tag.
    const size_t n = in.count("events", 2, SIZE_MAX);
    if (in.failed()) return;
    r.events.reserve(n);
    uint64_t frame = 0;
    PositionCache cache;
    for (size_t i = 0; i < n && !in.failed(); ++i) {
        ReplayEvent e;
        frame += in.varint("events");
        const uint8_t tag = in.u8("events");
        if (in.failed()) return;
        // Checked before the narrowing below, so an accepted frame fits and is a valid index into
        // frameTicks.
        if (frame >= r.frameTicks.size()) return in.fail("an event after the last frame");
        e.frame = static_cast<uint32_t>(frame);
        const uint8_t kind = tag & 0x0f, high = tag >> 4;
        // The kind is checked before the cast, so that the code after it sees only known kinds.
        if (kind > static_cast<uint8_t>(ReplayEvent::Kind::Resize))
            return in.fail("an event of unknown kind " + std::to_string(kind));
        e.kind = static_cast<ReplayEvent::Kind>(kind);
        int cached = -1;
        if (e.kind == ReplayEvent::Kind::Key) {
            if (high > static_cast<uint8_t>(Key::Pause))
                return in.fail("a key event of unknown key " + std::to_string(high));
            e.key = static_cast<Key>(high);
        } else if (hasPosition(e.kind) && (tag & kCachedBit) && !(tag & 0x80)) {
            // `high` holds tag bits 4-7, so its two lowest bits are the place. A place not filled
            // yet is refused: with two positions seen, only 0 and 1 are valid.
            cached = high & 0x3;
            if (cached >= cache.count()) return in.fail("an event's position is not cached");
        } else if (high) {
            return in.fail("stray bits in an event's kind");
        }
        if (isTouch(e.kind)) {
            const int64_t finger = in.svarint("events");
            // Tested at 64 bits, before the cast could fold a large id into a plausible small one.
            if (finger > kMaxFinger || finger < -kMaxFinger)
                return in.fail("a finger id out of range");
            e.finger = static_cast<int32_t>(finger);
        }
        if (hasPosition(e.kind) && cached >= 0) {
            e.pos = cache.at(cached);
            cache.use(cached, e.pos);
        } else if (hasPosition(e.kind)) {
            e.pos.x = in.f32("events");
            e.pos.y = in.f32("events");
            cache.use(-1, e.pos);
            if (!std::isfinite(e.pos.x) || !std::isfinite(e.pos.y) ||
                std::fabs(e.pos.x) > kMaxScreenSide || std::fabs(e.pos.y) > kMaxScreenSide)
                return in.fail("an event position out of range");
            if (e.kind == ReplayEvent::Kind::Resize && (e.pos.x < 1.0f || e.pos.y < 1.0f))
                return in.fail("a resize to an empty screen");
        }
        r.events.push_back(e);
    }
}

std::string limitLine(std::string_view s) {
    return printable(s);
}

}  // namespace

// A raw step wins over the ticks. Without one, `k` must be below the frame count, as the index is
// not checked.
double Replay::frameSeconds(uint32_t k) const {
    const auto raw = rawSteps.find(k);
    if (raw != rawSteps.end()) return raw->second;
    return static_cast<double>(frameTicks[k]) * tickSeconds;
}

// The common reflected CRC-32, one table lookup per byte; "123456789" gives 0xCBF43926 and an
// empty input 0. The table is built on the first call.
uint32_t crc32(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starting from all ones makes leading zero bytes count; from 0 they would leave the value
    // unchanged.
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) c = table[(c ^ static_cast<uint8_t>(ch)) & 0xff] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string encodeReplay(const Replay& r) {
    // The body is built first because the header needs its length and checksum.
    Writer body;
    body.bytes.reserve(256 + r.frameTicks.size() / 2 + r.events.size() * 12);
    // Cut to the length the decoder accepts; a longer version text would make the whole replay
    // unreadable.
    body.text(r.gameVersion.substr(0, kMaxVersionBytes));
    body.fixed(r.rulesHash, 8);
    body.varint(r.seed);
    body.u8(static_cast<uint8_t>(r.mode));
    body.svarint(r.ballKit);
    body.svarint(r.neonKit);
    body.f32(r.screenSize.x);
    body.f32(r.screenSize.y);
    body.svarint(r.wallClockStart);
    body.varint(r.prefs.size());
    for (const auto& [key, value] : r.prefs) {
        body.text(key);
        body.svarint(value);
    }
    body.f64(r.tickSeconds);
    body.varint(r.frameTicks.size());
    encodeSteps(r, body);
    body.varint(r.runStartFrame);
    body.svarint(r.score);
    encodeEvents(r, body);

    Writer file;
    file.bytes.reserve(kHeaderBytes + body.bytes.size());
    file.bytes.append(kMagic, sizeof kMagic);
    file.fixed(kReplayFormatVersion, 2);
    file.fixed(0, 2);
    file.fixed(body.bytes.size(), 4);
    file.fixed(crc32(body.bytes), 4);
    file.bytes.append(body.bytes);
    // The move is spelled out because a member of a local object is not moved from implicitly on
    // return.
    return std::move(file.bytes);
}

// Returns either a complete replay with `ok` set or an error and a default Replay. The checks run
// from the outside in, so the message names the outermost fault.
ReplayReadResult decodeReplay(std::string_view bytes) {
    ReplayReadResult result;
    auto fail = [&](std::string why) {
        result.error = std::move(why);
        return result;
    };
    if (bytes.size() > kMaxReplayBytes)
        return fail("too large for a replay (" + std::to_string(bytes.size()) + " bytes, at most " +
                    std::to_string(kMaxReplayBytes) + ")");
    // The size test comes first, so that memcmp never reads past a shorter input.
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a replay (no DHRP header)");
    Reader head(bytes);
    head.take(sizeof kMagic, "the header");
    const auto version = static_cast<uint16_t>(head.fixed(2, "the header"));
    const auto reserved = static_cast<uint16_t>(head.fixed(2, "the header"));
    const auto length = static_cast<uint32_t>(head.fixed(4, "the header"));
    const auto checksum = static_cast<uint32_t>(head.fixed(4, "the header"));
    // Must come before the version test: a file holding nothing but the magic reads as version 0
    // and would be called damaged instead of truncated.
    if (head.failed()) return fail("truncated: " + head.error());
    if (version == 0) return fail("damaged: format version 0");
    if (version > kReplayFormatVersion)
        return fail("made by a newer game (replay format " + std::to_string(version) +
                    "; this build reads up to " + std::to_string(kReplayFormatVersion) + ")");
    if (reserved != 0) return fail("damaged: reserved header bits set");
    // Together with the test after it this demands an exact length, so everything behind the
    // header is the body that the checksum covers.
    if (head.left() < length)
        return fail("truncated: " + std::to_string(head.left()) + " of " + std::to_string(length) +
                    " body bytes");
    if (head.left() > length)
        return fail("damaged: " + std::to_string(head.left() - length) +
                    " stray bytes after the body");
    const std::string_view bodyBytes = bytes.substr(kHeaderBytes);
    if (crc32(bodyBytes) != checksum) return fail("damaged: checksum mismatch");

    Reader in(bodyBytes);
    Replay& r = result.replay;
    r.gameVersion = in.text("the game version", kMaxVersionBytes);
    r.rulesHash = in.fixed(8, "the rules hash");
    const uint64_t seed = in.varint("the seed");
    // No return is needed after a failed check here. The reads that follow yield zeros, the first
    // reason is kept, and the test at the end discards the replay.
    if (seed > UINT32_MAX) in.fail("a seed out of range");
    r.seed = static_cast<uint32_t>(seed);
    const uint8_t mode = in.u8("the mode");
    if (mode > static_cast<uint8_t>(ReplayMode::Daily)) in.fail("an unknown mode");
    r.mode = static_cast<ReplayMode>(mode);
    const int64_t ballKit = in.svarint("the ball kit"), neonKit = in.svarint("the neon kit");
    if (ballKit < INT32_MIN || ballKit > INT32_MAX || neonKit < INT32_MIN || neonKit > INT32_MAX)
        in.fail("a kit out of range");
    r.ballKit = static_cast<int32_t>(ballKit);
    r.neonKit = static_cast<int32_t>(neonKit);
    r.screenSize.x = in.f32("the screen size");
    r.screenSize.y = in.f32("the screen size");
    // Written as the negation of a valid range so that NaN, which fails every comparison, is
    // refused too.
    if (!in.failed() && !(r.screenSize.x >= 1.0f && r.screenSize.x <= kMaxScreenSide &&
                          r.screenSize.y >= 1.0f && r.screenSize.y <= kMaxScreenSide))
        in.fail("a screen size out of range");
    r.wallClockStart = in.svarint("the wall clock");
    if (r.wallClockStart < 0) in.fail("a wall clock before year 1");
    // A preference takes at least two bytes, the key's length and its value.
    const size_t prefs = in.count("preferences", 2, kMaxPrefs);
    for (size_t i = 0; i < prefs && !in.failed(); ++i) {
        std::string key = in.text("a preference key", kMaxPrefKeyBytes);
        const int64_t value = in.svarint("a preference value");
        if (value < INT32_MIN || value > INT32_MAX) in.fail("a preference value out of range");
        // emplace does not replace an existing key, so its false result reveals a duplicate.
        if (!r.prefs.emplace(std::move(key), static_cast<int>(value)).second)
            in.fail("a preference key given twice");
    }
    r.tickSeconds = in.f64("the tick length");
    if (!in.failed() &&
        !(std::isfinite(r.tickSeconds) && r.tickSeconds > 0.0 && r.tickSeconds <= 1.0))
        in.fail("a tick length outside 0 … 1 s");
    decodeSteps(in, r);
    const uint64_t runStart = in.varint("the run's first frame");
    // A start equal to the frame count is allowed; only one beyond it is refused.
    if (!in.failed() && runStart > r.frameTicks.size()) in.fail("a run that starts after its end");
    r.runStartFrame = static_cast<uint32_t>(runStart);
    const int64_t score = in.svarint("the score");
    if (score < 0 || score > INT32_MAX) in.fail("a score out of range");
    r.score = static_cast<int32_t>(score);
    decodeEvents(in, r);
    if (!in.failed() && in.left()) in.fail("stray bytes after the events");
    if (in.failed()) {
        // Drops the partly decoded values, so a caller cannot pick them up by mistake.
        result.replay = {};
        return fail("damaged: " + in.error());
    }
    result.ok = true;
    return result;
}

ReplayReadResult loadReplay(const std::string& path) {
    ReplayReadResult result;
    // Only for the messages; the file is opened by the path as given.
    const std::string name = limitLine(path);
    // The path rule: a FIFO or a device at the path is refused without opening it, and a
    // file larger than any replay is refused without reading it.
    std::string bytes, why;
    if (!readRegularFile(path, kMaxReplayBytes, bytes, why, /*followLink=*/true)) {
        result.error = name + ": cannot be read (" + why + ")";
        return result;
    }
    result = decodeReplay(bytes);
    if (!result.ok) result.error = name + ": " + result.error;
    return result;
}

// Adds to `out` without clearing it, so calls must come with rising frame numbers to keep the
// order encodeEvents needs. The position of an Up or Cancel is not kept, as Input takes only the
// finger for those.
void appendInputEvents(uint32_t frame, const std::vector<InputEvent>& in,
                       std::vector<ReplayEvent>& out) {
    for (const InputEvent& e : in) {
        ReplayEvent r;
        r.frame = frame;
        switch (e.kind) {
            case InputEvent::Kind::Down:
                r.kind = ReplayEvent::Kind::TouchDown;
                break;
            case InputEvent::Kind::Move:
                r.kind = ReplayEvent::Kind::TouchMove;
                break;
            case InputEvent::Kind::Up:
                r.kind = ReplayEvent::Kind::TouchUp;
                break;
            case InputEvent::Kind::Cancel:
                r.kind = ReplayEvent::Kind::TouchCancel;
                break;
            case InputEvent::Kind::KeyDown:
                r.kind = ReplayEvent::Kind::Key;
                r.key = e.key;
                break;
        }
        if (isTouch(r.kind)) r.finger = e.fingerId;
        if (hasPosition(r.kind)) r.pos = e.pos;
        out.push_back(r);
    }
}

// Feeds one recorded event to `input`. False means nothing was fed: a lost focus or a resize is
// not input, and the caller has to act on it.
bool injectInputEvent(const ReplayEvent& e, Input& input) {
    switch (e.kind) {
        case ReplayEvent::Kind::TouchDown:
            input.touchDown(e.finger, e.pos);
            return true;
        case ReplayEvent::Kind::TouchMove:
            input.touchMove(e.finger, e.pos);
            return true;
        case ReplayEvent::Kind::TouchUp:
            input.touchUp(e.finger);
            return true;
        case ReplayEvent::Kind::TouchCancel:
            input.touchCancel(e.finger);
            return true;
        case ReplayEvent::Kind::Key:
            input.keyDown(e.key);
            return true;
        case ReplayEvent::Kind::FocusLost:
        case ReplayEvent::Kind::Resize:
            return false;
    }
    return false;
}

}  // namespace engine
