/*
 * Turns asset paths into cached assets. The four look-ups share one loader, which tries the cache,
 * then checks the reader and the path, and only then runs the look-up's own lambda on the path
 * with its extension. The lambda reads the bytes and passes them to a static parser, which works
 * on memory alone and needs no store. A failure leaves a null cache entry and its reason in the
 * problem map, so asking again costs no read.
 */
#include "platform/assets/AssetStore.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/assets/StbVorbis.h"
#include "platform/core/FromChars.h"

namespace engine {

namespace {

constexpr size_t kMaxMaterialBytes = 1 << 20;

// There is no '\n' here because parseMaterial has already split the text at newlines. Counting
// '\r' as a space lets files with CRLF line ends parse like the others.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Runs of spaces give no empty words: "  a  b " yields "a" and "b". A blank line yields an empty
// list, which parseMaterial skips.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word must be the number: "1.5x" fails because parsing stops before `end`, and a lone
// "+" fails because nothing follows the sign. The isfinite test matters for the range check in
// parseMaterial, since a NaN compares false with both bounds and would pass it.
bool parseFloat(const std::string& word, float& out) {
    const char* begin = word.data();
    const char* end = begin + word.size();
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = fromChars(begin, end, out);
    return ec == std::errc() && ptr == end && begin != end && std::isfinite(out);
}

// PNG stores its numbers with the high byte first, RIFF with the low byte first, hence the two
// readers. Each byte is widened before the shift, as a byte promoted to int could overflow when
// shifted by 24.
uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// The CRC-32 that PNG uses, one bit at a time. `0u - (c & 1u)` is all ones when the low bit is set
// and zero otherwise, so the polynomial is mixed in just for set bits.
uint32_t crc32(const unsigned char* data, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

}  // namespace

AssetStore::AssetStore(std::string root)
    : reader_(root.empty() ? nullptr : std::make_shared<FileAssetReader>(std::move(root))) {}

AssetStore::AssetStore(std::shared_ptr<const AssetReader> reader) : reader_(std::move(reader)) {}

// Compares whole components, so "a..b" passes and "a/.." does not. The loop runs while start <=
// size so that the part after the last slash is tested too; for "a/" that part is empty and
// harmless.
bool AssetStore::isSafeAssetPath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (path.compare(start, slash - start, "..") == 0) return false;
        start = slash + 1;
    }
    return true;
}

// emplace does nothing for a path already recorded. A path that fails both as a sprite and as a
// clip is thus listed once, with the first reason kept.
void AssetStore::noteMissing(const std::string& path, const std::string& why) {
    if (problems_.emplace(path, why).second) missing_.push_back(path);
}

template <class T, class Read>
const T* AssetStore::load(std::map<std::string, std::unique_ptr<T>>& cache, const std::string& path,
                          const char* ext, Read read) {
    // Failures are cached too: each path touches the disk once.
    auto it = cache.find(path);
    // The entry may hold null from an earlier failure; that null is returned without a new read or
    // record.
    if (it != cache.end()) return it->second.get();
    // Creates the null entry before anything can fail, so each failing way out leaves it behind.
    // The reference stays valid because std::map does not move its elements.
    std::unique_ptr<T>& slot = cache[path];
    std::string error;
    if (!reader_) {
        error = "no asset folder";
    } else if (!isSafeAssetPath(path)) {
        error = "not a safe asset path";
    } else {
        // Filled apart from the cache and moved in on success, so a half-read asset is not handed
        // out. The branches above have ruled out a null reader, which is why the lambdas use
        // reader_ unchecked.
        auto asset = std::make_unique<T>();
        asset->path = path;
        if (read(path + ext, *asset, error)) {
            slot = std::move(asset);
            return slot.get();
        }
    }
    noteMissing(path, error);
    return nullptr;
}

const Material* AssetStore::material(const std::string& path) {
    return load(materials_, path, ".mat",
                [this](const std::string& name, Material& m, std::string& error) {
                    std::vector<uint8_t> bytes;
                    // One byte more than allowed tells a file that is too large.
                    if (!reader_->read(name, bytes, error, kMaxMaterialBytes + 1)) return false;
                    const std::string where = reader_->locate(name);
                    if (bytes.size() > kMaxMaterialBytes) {
                        error = where + " is too large for a material";
                        return false;
                    }
                    if (parseMaterial(std::string(bytes.begin(), bytes.end()), m, error))
                        return true;
                    error = where + ": " + error;
                    return false;
                });
}

const Sprite* AssetStore::sprite(const std::string& path) {
    return load(sprites_, path, ".png",
                [this](const std::string& name, Sprite& s, std::string& error) {
                    s.file = name;
                    auto bytes = std::make_shared<std::vector<uint8_t>>();
                    // One byte more than allowed tells a file that is too large.
                    if (!reader_->read(name, *bytes, error, kMaxSpriteBytes + 1)) return false;
                    const std::string where = reader_->locate(name);
                    if (bytes->size() > kMaxSpriteBytes) {
                        error = where + " is too large for a sprite";
                        return false;
                    }
                    if (!readPngSize(*bytes, where, s.width, s.height, error)) return false;
                    // Handed over after the header check. The pixel data has not been decoded at
                    // this point, so a good header is all that a loaded sprite promises.
                    s.png = std::move(bytes);
                    return true;
                });
}

const AudioClip* AssetStore::clip(const std::string& path) {
    return load(clips_, path, ".wav",
                [this](const std::string& name, AudioClip& c, std::string& error) {
                    c.file = name;
                    std::vector<uint8_t> bytes;
                    // Reads the whole file, then drops the bytes once the length is known. If the
                    // read fails, && skips the parser and the reader's own message stays in
                    // `error`.
                    return reader_->read(name, bytes, error) &&
                           readWavSeconds(bytes, reader_->locate(name), c.seconds, error);
                });
}

// Has its own cache, so one path can name both a ".wav" clip and an ".ogg" track.
const AudioClip* AssetStore::music(const std::string& path) {
    return load(music_, path, ".ogg",
                [this](const std::string& f, AudioClip& c, std::string& error) {
                    c.file = f;
                    std::vector<uint8_t> bytes;
                    return reader_->read(f, bytes, error) &&
                           readOggSeconds(bytes, reader_->locate(f), c.seconds, error);
                });
}

bool AssetStore::parseMaterial(const std::string& text, Material& out, std::string& error) {
    Material m;
    // Carried over because the move at the end replaces the whole of `out`, path included.
    m.path = out.path;
    std::set<std::string> seen;
    int lineNo = 0;
    size_t pos = 0;
    // With <=, text ending in a newline gives one last empty line, which is skipped. Empty text is
    // likewise a single empty line, so it succeeds with every setting at its default.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // Cut before the words are split, so a '#' ends the line even inside a word: "color 1 0 0
        // 1#red" still has four values.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::vector<std::string> words = splitWords(line);
        if (words.empty()) continue;

        const std::string& key = words[0];
        const size_t count = words.size() - 1;
        // Returns false so that a caller can set the message and fail in one statement.
        auto bad = [&](const std::string& message) {
            error = "line " + std::to_string(lineNo) + ": " + message;
            return false;
        };
        // Reads `n` numbers in [lo, hi] from the words after the key.
        auto numbers = [&](size_t n, float lo, float hi, float* dst, const char* what) {
            // The count must match exactly, and `dst` must have room for `n` floats. Some may
            // already be written when a later one fails, which does no harm as they go to locals
            // or to `m`.
            if (count != n) {
                return bad(key + " needs " + std::to_string(n) + " value" + (n == 1 ? "" : "s") +
                           " (" + what + "), got " + std::to_string(count));
            }
            for (size_t i = 0; i < n; ++i) {
                const std::string& w = words[i + 1];
                if (!parseFloat(w, dst[i])) return bad(key + ": bad number '" + w + "'");
                if (dst[i] < lo || dst[i] > hi) {
                    // The wording is chosen from `hi` alone and fits the two ranges used below,
                    // 0..1 and 0 upwards. A key with another range needs its own message.
                    return bad(key + ": " + w +
                               (hi == HUGE_VALF ? " is negative" : " is not within 0..1"));
                }
            }
            return true;
        };

        // A new key must be added both here and to the branches below, whose last `else` takes
        // whatever is left as a texture. Checking names first, then duplicates, then values means
        // a second "color" line is reported as a duplicate even if its numbers are bad.
        if (key != "shader" && key != "color" && key != "emission" && key != "shininess" &&
            key != "texture") {
            return bad("unknown key '" + key + "'");
        }
        if (!seen.insert(key).second) return bad("duplicate key '" + key + "'");

        if (key == "shader") {
            if (count != 1) return bad("shader needs one of lit, neon, unlit");
            const std::string& v = words[1];
            if (v == "lit") {
                m.shader = ShaderKind::Lit;
            } else if (v == "neon") {
                m.shader = ShaderKind::Neon;
            } else if (v == "unlit") {
                m.shader = ShaderKind::Unlit;
            } else {
                return bad("unknown shader '" + v + "' (lit, neon or unlit)");
            }
        } else if (key == "color") {
            float c[4];
            if (!numbers(4, 0.0f, 1.0f, c, "r g b a")) return false;
            m.color = {c[0], c[1], c[2], c[3]};
        } else if (key == "emission") {
            float c[3];
            if (!numbers(3, 0.0f, HUGE_VALF, c, "r g b")) return false;
            m.emission = {c[0], c[1], c[2], 1.0f};
        } else if (key == "shininess") {
            if (!numbers(1, 0.0f, HUGE_VALF, &m.shininess, "f")) return false;
        } else {  // texture
            if (count != 1) return bad("texture needs one sprite path");
            // Checks the form of the path and does not load the sprite, so a material naming an
            // absent texture still parses.
            if (!isSafeAssetPath(words[1])) return bad("texture: unsafe path '" + words[1] + "'");
            m.texture = words[1];
        }
    }
    out = std::move(m);
    error.clear();
    return true;
}

bool AssetStore::readPngSize(const std::vector<uint8_t>& bytes, const std::string& what, int& width,
                             int& height, std::string& error) {
    // Signature (8) + IHDR length (4) + "IHDR" (4) + 13 data bytes + CRC (4).
    if (bytes.size() < kPngHeaderBytes) {
        error = what + ": too short for a PNG";
        return false;
    }
    const unsigned char* h = bytes.data();
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(kSignature, kSignature + 8, h)) {
        error = what + ": not a PNG file";
        return false;
    }
    if (be32(h + 8) != 13 || !std::equal(h + 12, h + 16, "IHDR")) {
        error = what + ": PNG does not start with an IHDR chunk";
        return false;
    }
    // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right after them at 12 + 17 = 29.
    if (crc32(h + 12, 17) != be32(h + 29)) {
        error = what + ": PNG header checksum mismatch";
        return false;
    }
    uint32_t w = be32(h + 16), ht = be32(h + 20);
    // The upper bound is the PNG format's own limit and also keeps the casts to int below in
    // range.
    if (w == 0 || ht == 0 || w > 0x7fffffffu || ht > 0x7fffffffu) {
        error = what + ": PNG has an invalid size";
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(ht);
    return true;
}

// Divides the size of the sample data by the bytes played per second. Stereo 16-bit sound at 44100
// Hz has 4-byte frames, so 176400 bytes a second, and 352800 data bytes last 2 seconds.
bool AssetStore::readWavSeconds(const std::vector<uint8_t>& bytes, const std::string& what,
                                float& seconds, std::string& error) {
    const uint64_t fileSize = bytes.size();
    const unsigned char* p = bytes.data();
    if (fileSize < 12 || !std::equal(p, p + 4, "RIFF") || !std::equal(p + 8, p + 12, "WAVE")) {
        error = what + ": not a RIFF/WAVE file";
        return false;
    }

    bool haveFmt = false, haveData = false;
    uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t sampleRate = 0, byteRate = 0;
    uint64_t dataBytes = 0;
    uint64_t offset = 12;
    // Walks the chunk headers only; the sample data itself is never looked at.
    while (!(haveFmt && haveData) && offset + 8 <= fileSize) {
        const unsigned char* ch = p + offset;
        // Held in 64 bits so that adding a size near 0xffffffff to the offset cannot wrap round
        // and send the walk backwards.
        const uint64_t size = le32(ch + 4);
        const uint64_t body = offset + 8;
        if (std::equal(ch, ch + 4, "fmt ")) {
            // 26 bytes reach just past the first two bytes of the sub-format at offset 24. A plain
            // 16-byte chunk leaves the rest zero. `fileSize - body` cannot underflow, as the loop
            // condition keeps `body` within the file.
            unsigned char f[26] = {};
            const uint64_t want = std::min<uint64_t>(size, 26);
            if (size < 16 || fileSize - body < want) {
                error = what + ": bad fmt chunk";
                return false;
            }
            std::copy(p + body, p + body + want, f);
            format = le16(f);
            channels = le16(f + 2);
            sampleRate = le32(f + 4);
            byteRate = le32(f + 8);
            blockAlign = le16(f + 12);
            bits = le16(f + 14);
            // WAVE_FORMAT_EXTENSIBLE: the real format is the start of the sub-format GUID.
            if (format == 0xfffe && size >= 26) format = le16(f + 24);
            haveFmt = true;
        } else if (std::equal(ch, ch + 4, "data")) {
            // A truncated (or streamed, size 0xffffffff) file holds only what is there.
            dataBytes = std::min<uint64_t>(size, fileSize - body);
            haveData = true;
        }
        // RIFF pads chunks to an even length: a size of 5 puts the next header 6 bytes after the
        // body. A size reaching past the end of the file just ends the loop.
        offset = body + size + (size & 1);
    }
    if (!haveFmt || !haveData) {
        error = what + (haveFmt ? ": no data chunk" : ": no fmt chunk");
        return false;
    }
    // The header's own rate serves for other formats, and for PCM or float when the frame size or
    // sample rate is zero.
    uint64_t bytesPerSecond = byteRate;
    if (format == 1 || format == 3) {  // PCM, IEEE float: exact from the frame size
        // Without a block size the frame is worked out from the channels, with bits rounded up to
        // whole bytes: two channels of 12 bits take 2 * 2 = 4 bytes.
        uint64_t frame = blockAlign ? blockAlign : uint64_t(channels) * ((bits + 7) / 8);
        if (frame && sampleRate) bytesPerSecond = frame * sampleRate;
    }
    if (bytesPerSecond == 0) {
        error = what + ": WAV has no byte rate";
        return false;
    }
    // An empty data chunk is accepted and gives 0 seconds, whereas readOggSeconds refuses a stream
    // without samples.
    seconds = static_cast<float>(static_cast<double>(dataBytes) / double(bytesPerSecond));
    return true;
}

}  // namespace engine

namespace engine {

bool AssetStore::readOggSeconds(const std::vector<uint8_t>& bytes, const std::string& what,
                                float& seconds, std::string& error) {
    // The decoder takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > size_t(INT_MAX)) {
        error = what + ": too large for the Ogg Vorbis decoder";
        return false;
    }
    int code = 0;
    stb_vorbis* decoder =
        stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &code, nullptr);
    if (!decoder) {
        error = what + ": not an Ogg Vorbis file of one or two channels (decoder error " +
                std::to_string(code) + ")";
        return false;
    }
    // The decoder finds the last page's sample position without decoding the sound.
    const unsigned int rate = stb_vorbis_get_info(decoder).sample_rate;
    const unsigned int samples = stb_vorbis_stream_length_in_samples(decoder);
    // Closed before the results are tested, so both ways out below have released it; `rate` and
    // `samples` are plain copies that outlast it.
    stb_vorbis_close(decoder);
    // The decoder reports 0 samples when it cannot find the length, and a zero rate would make the
    // division below meaningless.
    if (rate == 0 || samples == 0) {
        error = what + ": cannot tell the length of the Ogg stream";
        return false;
    }
    // For example, 441000 samples at 44100 a second give 10 seconds. Samples are counted per
    // channel, so stereo needs no halving.
    seconds = static_cast<float>(static_cast<double>(samples) / static_cast<double>(rate));
    return true;
}

}  // namespace engine
