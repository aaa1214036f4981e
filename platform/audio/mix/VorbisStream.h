#pragma once
/// An Ogg Vorbis file decoded as it plays, from its bytes in memory (the music is 540 kB
/// compressed and ten times that decoded). Opening allocates the decoder; reading and
/// rewinding allocate nothing, so the audio thread may do both.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct stb_vorbis;

namespace engine {

class VorbisStream {
public:
    /// Null with `error` set (one line) when the bytes are not Ogg Vorbis of one or two channels.
    static std::unique_ptr<VorbisStream> open(std::vector<uint8_t> bytes, std::string& error);
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    /// Frames of the whole stream.
    size_t frames() const { return frames_; }

    /// Decodes up to `frames` interleaved stereo frames into `out` (a mono file on both
    /// channels); fewer, down to none, only at the end of the stream.
    size_t read(float* out, size_t frames);
    /// Back to the first frame.
    void rewind();

private:
    VorbisStream() = default;

    std::vector<uint8_t> bytes_;  // the decoder reads them in place
    stb_vorbis* decoder_ = nullptr;
    int sampleRate_ = 0;
    int channels_ = 0;
    size_t frames_ = 0;
};

}  // namespace engine
