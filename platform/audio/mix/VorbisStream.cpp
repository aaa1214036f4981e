#include "platform/audio/mix/VorbisStream.h"

#include <algorithm>
#include <climits>

#include "platform/assets/StbVorbis.h"

namespace engine {

std::unique_ptr<VorbisStream> VorbisStream::open(std::vector<uint8_t> bytes, std::string& error) {
    if (bytes.size() > size_t(INT_MAX)) {
        error = "too large for the Ogg Vorbis decoder";
        return nullptr;
    }
    std::unique_ptr<VorbisStream> s(new VorbisStream());
    s->bytes_ = std::move(bytes);
    int code = 0;
    s->decoder_ = stb_vorbis_open_memory(s->bytes_.data(), static_cast<int>(s->bytes_.size()),
                                         &code, nullptr);
    if (!s->decoder_) {
        error = code == VORBIS_too_many_channels
                    ? "more than two channels"
                    : "not Ogg Vorbis, or damaged (decoder error " + std::to_string(code) + ")";
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(s->decoder_);
    s->sampleRate_ = static_cast<int>(info.sample_rate);
    s->channels_ = info.channels;
    s->frames_ = stb_vorbis_stream_length_in_samples(s->decoder_);
    if (s->frames_ == 0) {
        error = "no sound in it";
        return nullptr;
    }
    s->rewind();  // the length was found by reading the last page
    return s;
}

VorbisStream::~VorbisStream() {
    if (decoder_) stb_vorbis_close(decoder_);
}

size_t VorbisStream::read(float* out, size_t frames) {
    const size_t chunk = std::min(frames, size_t(INT_MAX / 2));
    const int got = stb_vorbis_get_samples_float_interleaved(decoder_, channels_, out,
                                                             static_cast<int>(chunk) * channels_);
    const size_t n = static_cast<size_t>(std::max(got, 0));
    if (channels_ == 1) {
        // Spread in place from the back, so no sample is overwritten before it is copied.
        for (size_t i = n; i-- > 0;) out[2 * i] = out[2 * i + 1] = out[i];
    }
    return n;
}

void VorbisStream::rewind() {
    // Decoding the first packet again drops whatever the last one left unread.
    stb_vorbis_seek_start(decoder_);
}

}  // namespace engine
