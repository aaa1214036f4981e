/*
 * Sound is produced in blocks of at most kBlock frames: each starts as silence, gets the music and
 * the voices that are not held added to it, and goes through the limiter last, which must see the
 * full sum. Both `mix` overloads share this path; the 16-bit one goes by way of `floatBlock_`.
 * Voice positions, the fade and the limiter's gain carry over between blocks, so the cuts are not
 * heard.
 */
#include "platform/audio/mix/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/mix/VorbisStream.h"

namespace engine {

namespace {

float unit(float volume) {
    return std::clamp(volume, 0.0f, 1.0f);
}

/// Frames of a fade of `seconds`, at least one (a fade of 0 is a cut).
float fadeFrames(double seconds) {
    // Half a second gives 22050 frames, 0 gives 1, and anything over a minute counts as a minute.
    // The minimum of 1 keeps the divisions by this result valid.
    return static_cast<float>(std::max(1.0, std::clamp(seconds, 0.0, 60.0) * Mixer::kSampleRate));
}

}  // namespace

void Mixer::play(const PcmClip* clip, float volume) {
    if (!clip || clip->frames() == 0) return;
    Voice* slot = &voices_[0];
    for (Voice& v : voices_) {
        if (!v.clip) {
            slot = &v;
            break;
        }
        // `started` grows with every play, so the smallest value seen marks the oldest voice.
        if (v.started < slot->started) slot = &v;  // every voice busy: the oldest gives way
    }
    *slot = Voice{clip, 0, unit(volume), ++plays_, false};
}

void Mixer::pauseEffects(bool paused) {
    for (Voice& v : voices_)
        if (v.clip) v.paused = paused;
}

bool Mixer::sounding(const PcmClip* clip) const {
    return clip && std::any_of(voices_.begin(), voices_.end(),
                               [clip](const Voice& v) { return v.clip == clip; });
}

void Mixer::playMusic(VorbisStream* music, float volume, double fadeIn) {
    // Cleared before the null check, so a null stream also ends the music that was playing.
    music_ = Music{};
    if (!music) return;
    music->rewind();
    music_.stream = music;
    music_.volume = unit(volume);
    music_.fade = fadeIn > 0.0 ? 0.0f : 1.0f;
    music_.fadeStep = 1.0f / fadeFrames(fadeIn);
}

void Mixer::stopMusic(double fadeOut) {
    if (!music_.stream) return;
    // A paused stream is skipped in `addMusic`, where the fade advances, so a fade out would never
    // finish.
    if (fadeOut <= 0.0 || music_.paused) {
        music_ = Music{};
        return;
    }
    music_.stopping = true;
    // Starts from the present level: at fade 0.5 over one second, each frame takes off 0.5 /
    // 44100.
    music_.fadeStep = -music_.fade / fadeFrames(fadeOut);
}

void Mixer::pauseMusic(bool paused) {
    if (music_.stream) music_.paused = paused;
}

void Mixer::mix(float* out, size_t frames) {
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(kBlock, frames - done);
        mixBlock(out + 2 * done, n);
        done += n;
    }
}

void Mixer::mix(int16_t* out, size_t frames) {
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(kBlock, frames - done);
        mixBlock(floatBlock_.data(), n);
        // The limiter holds samples within 0.89, about 29163 here, so the cast cannot overflow.
        for (size_t i = 0; i < 2 * n; ++i)
            out[2 * done + i] = static_cast<int16_t>(std::lrint(floatBlock_[i] * 32767.0f));
        done += n;
    }
}

void Mixer::mixBlock(float* out, size_t frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    addMusic(out, frames);
    for (Voice& v : voices_)
        if (v.clip && !v.paused) addVoice(v, out, frames);
    limit(out, frames);
}

void Mixer::limit(float* out, size_t frames) {
    constexpr float range = kCeiling - kKnee;
    static const float release = 1.0f - std::exp(-1.0f / (kReleaseSeconds * kSampleRate));
    for (size_t i = 0; i < frames; ++i) {
        float& left = out[2 * i];
        float& right = out[2 * i + 1];
        const float peak = std::max(std::fabs(left), std::fabs(right));
        // A peak of 1.0 bends to about 0.874, which is also the gain. Silence takes the first
        // branch, avoiding a division by zero.
        const float target =
            peak <= kKnee ? 1.0f : (kKnee + range * std::tanh((peak - kKnee) / range)) / peak;
        limiterGain_ =
            target < limiterGain_ ? target : limiterGain_ + (target - limiterGain_) * release;
        // One gain for both channels keeps the stereo balance.
        left *= limiterGain_;
        right *= limiterGain_;
    }
}

void Mixer::addVoice(Voice& v, float* out, size_t frames) {
    // Cannot wrap below zero: a voice is freed as soon as `at` reaches the clip's end.
    const size_t n = std::min(frames, v.clip->frames() - v.at);
    const float gain = v.volume / 32768.0f;
    const int16_t* s = v.clip->samples.data() + v.at * size_t(v.clip->channels);
    if (v.clip->channels == 1) {
        for (size_t i = 0; i < n; ++i) {
            const float x = s[i] * gain;
            out[2 * i] += x;
            out[2 * i + 1] += x;
        }
    } else {
        for (size_t i = 0; i < 2 * n; ++i) out[i] += s[i] * gain;
    }
    v.at += n;
    // Freeing the slot is what lets `sounding` turn false for this clip.
    if (v.at == v.clip->frames()) v = Voice{};
}

void Mixer::addMusic(float* out, size_t frames) {
    if (!music_.stream || music_.paused) return;
    // Decode the block whole first, looping back to the start as often as it ends.
    float* block = musicBlock_.data();
    bool rewound = false;
    for (size_t got = 0; got < frames;) {
        const size_t n = music_.stream->read(block + 2 * got, frames - got);
        got += n;
        if (got == frames) break;
        // One empty read may just mean the stream's end; a second, straight after rewinding, would
        // otherwise loop forever on the audio thread.
        if (n == 0 && rewound) {  // a stream that gives nothing even from its start
            music_ = Music{};
            return;
        }
        music_.stream->rewind();
        rewound = n == 0;
    }
    for (size_t i = 0; i < frames; ++i) {
        const float gain = music_.volume * music_.fade;
        out[2 * i] += block[2 * i] * gain;
        out[2 * i + 1] += block[2 * i + 1] * gain;
        music_.fade = std::clamp(music_.fade + music_.fadeStep, 0.0f, 1.0f);
    }
    if (music_.stopping && music_.fade <= 0.0f) music_ = Music{};
}

}  // namespace engine
