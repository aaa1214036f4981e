/*
 * Turns RGBA8 rows into a PNG appended to a string. The callback form of encodePng writes the
 * signature and header, pulls rows band by band, filters each against the row above and hands it
 * to IdatStream, which deflates it and emits IDAT chunks through putChunk. Rows must arrive top to
 * bottom, since both the filter and the zlib stream carry state from one to the next. The
 * in-memory form only wraps its buffer in such a callback.
 */
#include "platform/io/PngEncoder.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace engine {

namespace {

constexpr int kBandRows = 32;          // rows asked for at a time
constexpr size_t kChunkBytes = 65536;  // compressed bytes per IDAT chunk

// Big-endian whatever the host's byte order: 0x01020304 goes out as 01 02 03 04.
void putU32(std::string& out, uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
    out.append(b, 4);
}

void putChunk(std::string& out, const char type[4], const uint8_t* data, size_t size) {
    putU32(out, static_cast<uint32_t>(size));
    // An offset, not a pointer, because the appends below may reallocate the string.
    const size_t start = out.size();
    out.append(type, 4);
    if (size) out.append(reinterpret_cast<const char*>(data), size);
    const auto* typed = reinterpret_cast<const Bytef*>(out.data() + start);
    // The checksum covers the type and the data but not the length field, hence size + 4.
    putU32(out, static_cast<uint32_t>(crc32(0L, typed, static_cast<uInt>(size + 4))));
}

/// Deflates filtered rows into IDAT chunks as the compressed bytes come.
class IdatStream {
public:
    IdatStream(std::string& png, int level) : png_(png), out_(kChunkBytes) {
        ok_ = deflateInit2(&z_, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~IdatStream() { deflateEnd(&z_); }
    IdatStream(const IdatStream&) = delete;
    IdatStream& operator=(const IdatStream&) = delete;

    // Input may stay inside zlib after a call, so output appears in png only when out_ fills or
    // the stream ends. `last` must be true for the final row alone: it finishes the stream.
    bool add(const uint8_t* data, size_t size, bool last) {
        if (!ok_) return false;
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(size);
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            z_.next_out = out_.data() + used_;
            z_.avail_out = static_cast<uInt>(out_.size() - used_);
            const int rc = deflate(&z_, flush);
            if (rc == Z_STREAM_ERROR) return ok_ = false;
            used_ = out_.size() - z_.avail_out;
            if (used_ == out_.size() || (last && rc == Z_STREAM_END)) {
                if (used_) putChunk(png_, "IDAT", out_.data(), used_);
                used_ = 0;
            }
            // A full buffer with no input left may still hide pending output, so the loop goes
            // round again with an emptied buffer. The final call returns only at Z_STREAM_END.
            if (last ? rc == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out != 0) return true;
        }
    }

private:
    std::string& png_;
    z_stream z_{};
    std::vector<uint8_t> out_;
    size_t used_ = 0;
    bool ok_ = false;
};

}  // namespace

bool encodePng(int width, int height, const PngRows& readRows, PngFormat format, std::string& png,
               std::string& error) {
    // The width limit keeps a filtered row, at most 4194304 * 4 + 1 bytes, within zlib's 32-bit
    // counts.
    if (width <= 0 || height <= 0 || width > (1 << 24) / 4 || height > (1 << 24)) {
        error = "no image to encode";
        return false;
    }
    const size_t w = static_cast<size_t>(width);
    const size_t channels = format.alpha ? 4 : 3;
    png.append("\x89PNG\r\n\x1a\n", 8);
    uint8_t header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (24 - 8 * i));
        header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (24 - 8 * i));
    }
    header[8] = 8;                     // bits per channel
    header[9] = format.alpha ? 6 : 2;  // RGBA or RGB
    putChunk(png, "IHDR", header, sizeof header);

    std::vector<uint8_t> band(w * 4 * kBandRows);
    // Each row goes out as filter "up" (its difference from the row above), which turns the
    // flat and smoothly shaded areas of an image into zeros.
    std::vector<uint8_t> above(w * channels, 0), row(1 + w * channels);
    // The filter byte is set once; the loop below writes from the second byte on.
    row[0] = 2;
    IdatStream idat(png, std::clamp(format.level, 1, 9));
    bool ok = true;
    for (int top = 0; top < height && ok; top += kBandRows) {
        // The last band may be short: a height of 70 gives 32, 32 and 6 rows.
        const int rows = std::min(kBandRows, height - top);
        readRows(top, rows, band.data());
        for (int r = 0; r < rows && ok; ++r) {
            const uint8_t* src = band.data() + static_cast<size_t>(r) * w * 4;
            uint8_t* dst = row.data() + 1;
            for (size_t x = 0; x < w; ++x, src += 4, dst += channels) {
                for (size_t c = 0; c < channels; ++c) {
                    const uint8_t v = src[c];
                    // Wraps modulo 256: 3 below 250 is stored as 9, and a decoder gets 250 + 9 =
                    // 259, again 3. The first row meets zeros and goes out unchanged.
                    dst[c] = static_cast<uint8_t>(v - above[x * channels + c]);
                    above[x * channels + c] = v;
                }
            }
            ok = idat.add(row.data(), row.size(), top + r + 1 == height);
        }
    }
    if (!ok) {
        // png still holds what was appended before the failure.
        error = "cannot compress the PNG";
        return false;
    }
    putChunk(png, "IEND", nullptr, 0);
    return true;
}

bool encodePng(int width, int height, const std::vector<uint8_t>& rgba, PngFormat format,
               std::string& png, std::string& error) {
    // The size must match exactly, as the callback copies rows without a check of its own.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "no image to encode";
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    return encodePng(
        width, height,
        [&](int top, int rows, uint8_t* out) {
            std::memcpy(out, rgba.data() + static_cast<size_t>(top) * rowBytes,
                        static_cast<size_t>(rows) * rowBytes);
        },
        format, png, error);
}

}  // namespace engine
