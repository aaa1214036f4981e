/*
 * Encodes two equal-length float channels to Vorbis and writes them as Ogg pages. Samples pass
 * through the analysis state into blocks, blocks into packets, packets into the Ogg stream, and
 * finished pages to the file. The header packets must go out before the audio, and a zero-length
 * write must end it. Early returns release the encoder state through its destructor.
 */
#include "OggWriter.h"

#include <cstdio>
#include <memory>

#include <vorbis/vorbisenc.h>

namespace assetgen {

namespace {

/// Owns the libvorbis encoder state; every init has its clear.
struct Encoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // Set once the matching init has run, so the destructor skips state that an early return never
    // reached.
    bool dspReady = false, streamReady = false;
    Encoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Encoder() {
        if (streamReady) ogg_stream_clear(&stream);
        // The block goes before the dsp state it belongs to, and info last, since the dsp state
        // points to it.
        if (dspReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

bool writePages(ogg_stream_state& stream, FILE* out, bool flush) {
    ogg_page page;
    // Pageout yields a page only when enough data has gathered; flush also forces out a partly
    // filled one.
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out) !=
                static_cast<size_t>(page.header_len) ||
            std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out) !=
                static_cast<size_t>(page.body_len))
            return false;
    }
    return true;
}

}  // namespace

bool writeOgg(const std::string& file, const Stereo& samples, int sampleRate, float quality) {
    if (samples.left.size() != samples.right.size() || sampleRate <= 0) return false;
    Encoder enc;
    if (vorbis_encode_init_vbr(&enc.info, 2, sampleRate, quality) != 0) return false;
    vorbis_comment_add_tag(&enc.comment, "TITLE", "Duo Hop");
    if (vorbis_analysis_init(&enc.dsp, &enc.info) != 0) return false;
    vorbis_block_init(&enc.dsp, &enc.block);
    enc.dspReady = true;
    ogg_stream_init(&enc.stream, 0x44756f48);  // fixed serial: reproducible bytes
    enc.streamReady = true;

    // Opened after the encoder accepts the settings, so a refusal leaves an existing file
    // untouched.
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!out) return false;

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&enc.stream, &header);
    ogg_stream_packetin(&enc.stream, &headerComment);
    ogg_stream_packetin(&enc.stream, &headerCode);
    // Flushing makes the first audio packet start on a fresh page, as Vorbis in Ogg requires.
    if (!writePages(enc.stream, out.get(), true)) return false;

    constexpr size_t kChunk = 4096;
    const size_t total = samples.left.size();
    // 10000 samples go as 4096, 4096 and 1808, then a pass with n = 0 ends the stream and drains
    // the last blocks.
    for (size_t at = 0;; at += kChunk) {
        const size_t n = at < total ? std::min(kChunk, total - at) : 0;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                buffer[0][i] = samples.left[at + i];
                buffer[1][i] = samples.right[at + i];
            }
        }
        vorbis_analysis_wrote(&enc.dsp, static_cast<int>(n));  // 0: end of stream
        while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
            vorbis_analysis(&enc.block, nullptr);
            vorbis_bitrate_addblock(&enc.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&enc.dsp, &packet)) {
                ogg_stream_packetin(&enc.stream, &packet);
                if (!writePages(enc.stream, out.get(), false)) return false;
            }
        }
        if (n == 0) break;
    }
    if (!writePages(enc.stream, out.get(), true)) return false;
    return std::fflush(out.get()) == 0;
}

}  // namespace assetgen
