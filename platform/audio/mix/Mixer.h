#pragma once
/// The software mixer under the window's sound: up to kVoices one-shot effects and one looping
/// music stream, summed in float, passed through a soft-knee limiter that keeps stacked effects
/// below full scale, and written as 16-bit stereo frames at kSampleRate. It owns
/// no sound: effects point at clips their owner keeps until `sounding` says they are done, and
/// the music at a stream its owner keeps while `playingMusic` names it.
///
/// Not thread-safe by itself: the device's callback runs `mix` on the audio thread, and every
/// other call must hold the device's lock. `mix` allocates nothing and never blocks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class VorbisStream;

/// A decoded effect: 16-bit samples at the mixer's rate, one or two channels interleaved.
struct PcmClip {
    std::vector<int16_t> samples;
    int channels = 1;
    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

class Mixer {
public:
    static constexpr int kSampleRate = 44100;
    /// Effects that may sound at once; a play beyond that replaces the oldest.
    static constexpr int kVoices = 24;
    /// The limiter: a mix whose peak stays below kKnee (-3 dBFS) passes unchanged; above it the
    /// peak is bent smoothly towards kCeiling (-1 dBFS), which it never passes. The gain that
    /// does it falls at once (no sample gets through too loud) and comes back over
    /// kReleaseSeconds, so a loud overlap is turned down as a whole rather than clipped.
    static constexpr float kKnee = 0.7f;
    static constexpr float kCeiling = 0.89f;
    static constexpr float kReleaseSeconds = 0.08f;

    /// Starts `clip` from its beginning at `volume` (0..1).
    void play(const PcmClip* clip, float volume);
    /// Holds every effect sounding now where it is, or lets them go on. Effects started while
    /// held play at once.
    void pauseEffects(bool paused);
    /// Whether a voice, held or not, still has `clip` to play.
    bool sounding(const PcmClip* clip) const;

    /// Plays `music` from its start, looping, at `volume` (0..1), rising from silence over
    /// `fadeIn` seconds. Whatever music played stops at once.
    void playMusic(VorbisStream* music, float volume, double fadeIn);
    /// Falls to silence over `fadeOut` seconds from the level it is at, then stops; at once
    /// for 0 or while the music is paused.
    void stopMusic(double fadeOut);
    void pauseMusic(bool paused);
    /// The stream playing (paused or fading out included), or null.
    const VorbisStream* playingMusic() const { return music_.stream; }

    /// Writes `frames` interleaved stereo frames.
    void mix(int16_t* out, size_t frames);
    /// The same before the conversion: floats in -1..1 (tests read these).
    void mix(float* out, size_t frames);

private:
    struct Voice {
        const PcmClip* clip = nullptr;  // null: free
        size_t at = 0;                  // next frame
        float volume = 0.0f;
        uint64_t started = 0;  // order of the plays: the smallest is the oldest
        bool paused = false;
    };
    struct Music {
        VorbisStream* stream = nullptr;
        float volume = 0.0f;
        float fade = 0.0f;      // 0..1, times the volume
        float fadeStep = 0.0f;  // per frame; below 0 while fading out
        bool stopping = false;  // stops when the fade reaches silence
        bool paused = false;
    };
    /// Frames mixed per pass: the size of the scratch blocks below.
    static constexpr size_t kBlock = 512;

    void mixBlock(float* out, size_t frames);
    void limit(float* out, size_t frames);
    void addVoice(Voice& v, float* out, size_t frames);
    void addMusic(float* out, size_t frames);

    std::array<Voice, kVoices> voices_{};
    float limiterGain_ = 1.0f;
    uint64_t plays_ = 0;
    Music music_;
    std::array<float, kBlock * 2> musicBlock_{};
    std::array<float, kBlock * 2> floatBlock_{};
};

}  // namespace engine
