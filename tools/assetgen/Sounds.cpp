#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Noise.h"

namespace assetgen {

namespace {

constexpr float kTwoPi = 6.28318530718f;

/// Mix buffer with note helpers; times in seconds.
class Mix {
public:
    explicit Mix(float seconds) : buf_(static_cast<size_t>(seconds * kSampleRate), 0.0f) {}

    /// A note of additive partials (harmonic n at amplitude partials[n-1]) with a short
    /// attack and an exponential decay of time constant `tau`; optional vibrato in cents.
    void note(float start, float length, float freq, float amp, std::vector<float> partials,
              float attack, float tau, float vibratoCents = 0.0f, float vibratoHz = 5.5f) {
        size_t s0 = static_cast<size_t>(start * kSampleRate);
        size_t n = static_cast<size_t>(length * kSampleRate);
        float phase = 0.0f;
        for (size_t i = 0; i < n && s0 + i < buf_.size(); ++i) {
            float t = static_cast<float>(i) / kSampleRate;
            float vib = vibratoCents == 0.0f ? 1.0f
                                             : std::pow(2.0f, vibratoCents / 1200.0f *
                                                                  std::sin(kTwoPi * vibratoHz * t) *
                                                                  std::min(t / 0.15f, 1.0f));
            phase += kTwoPi * freq * vib / kSampleRate;
            float v = 0.0f;
            for (size_t h = 0; h < partials.size(); ++h)
                v += partials[h] * std::sin(phase * static_cast<float>(h + 1));
            float env = std::min(t / attack, 1.0f) * std::exp(-t / tau);
            // Release over the last 15 ms so a note never ends in a click.
            float tail = std::min(1.0f, (length - t) / 0.015f);
            buf_[s0 + i] += amp * env * std::max(tail, 0.0f) * v;
        }
    }

    std::vector<float>& samples() { return buf_; }

    /// Peak-normalises to `peak` with a gentle soft clip, and fades the very ends.
    std::vector<float> finish(float peak) {
        float m = 1e-6f;
        for (float v : buf_) m = std::max(m, std::abs(v));
        for (float& v : buf_) v = std::tanh(1.2f * v / m) / std::tanh(1.2f) * peak;
        size_t fade = std::min<size_t>(buf_.size() / 2, kSampleRate / 100);
        for (size_t i = 0; i < fade; ++i) {
            float k = static_cast<float>(i) / static_cast<float>(fade);
            buf_[buf_.size() - 1 - i] *= k;
        }
        return buf_;
    }

private:
    std::vector<float> buf_;
};

float midi(int note) {
    return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f);
}

}  // namespace

std::vector<float> fallSound() {
    const float len = 0.62f;
    Mix mix(len);
    auto& b = mix.samples();
    Noise noise;
    float phase = 0.0f, low = 0.0f;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(i) / kSampleRate;
        float u = t / len;
        // Exponential sweep 300 → 45 Hz: the drop.
        float f = 300.0f * std::pow(45.0f / 300.0f, std::min(u * 1.15f, 1.0f));
        phase += kTwoPi * f / kSampleRate;
        float body =
            std::sin(phase) + 0.35f * std::sin(2.0f * phase) + 0.12f * std::sin(3.0f * phase);
        float env = std::min(t / 0.006f, 1.0f) * std::pow(1.0f - u, 1.6f);
        // Air rushing past: noise through a one-pole low-pass whose cutoff falls with the pitch.
        float cutoff = 1800.0f * std::pow(150.0f / 1800.0f, u);
        float k = 1.0f - std::exp(-kTwoPi * cutoff / kSampleRate);
        low += k * (noise.next() - low);
        float whoosh = low * std::min(t / 0.03f, 1.0f) * std::exp(-t / 0.18f);
        b[i] = 0.8f * body * env + 0.9f * whoosh;
    }
    return mix.finish(0.78f);
}

std::vector<float> bonusSound() {
    Mix mix(0.42f);
    const std::vector<float> bell{1.0f, 0.0f, 0.22f, 0.0f, 0.08f};
    mix.note(0.00f, 0.18f, midi(91), 0.55f, bell, 0.002f, 0.06f);  // G6
    mix.note(0.055f, 0.36f, midi(98), 0.6f, bell, 0.002f, 0.11f);  // D7
    // Sparkle: short high pings scattered over the tail.
    Noise noise;
    for (int i = 0; i < 6; ++i) {
        float at = 0.07f + 0.045f * static_cast<float>(i) + 0.01f * noise.next();
        float f = 3200.0f + 1400.0f * (0.5f + 0.5f * noise.next());
        mix.note(at, 0.08f, f, 0.16f * (1.0f - 0.12f * static_cast<float>(i)), {1.0f}, 0.001f,
                 0.02f);
    }
    return mix.finish(0.62f);
}

std::vector<float> levelUpSound() {
    Mix mix(0.8f);
    const std::vector<float> square{0.8f, 0.0f, 0.2f, 0.0f, 0.08f, 0.0f, 0.03f};
    const int notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) {
        float at = 0.075f * static_cast<float>(i);
        bool last = i == 3;
        float len = last ? 0.8f - at : 0.3f;
        float tau = last ? 0.22f : 0.09f;
        mix.note(at, len, midi(notes[i]), 0.5f, square, 0.004f, tau, last ? 12.0f : 0.0f);
        // A slightly detuned twin widens the tone.
        mix.note(at, len, midi(notes[i]) * 1.004f, 0.22f, {1.0f}, 0.004f, tau);
    }
    return mix.finish(0.66f);
}

std::vector<float> highScoreSound() {
    Mix mix(1.25f);
    const std::vector<float> brass{1.0f, 0.55f, 0.38f, 0.24f, 0.14f, 0.08f, 0.04f};
    // Pick-up triplet, then a held major chord.
    const int lead[] = {67, 72, 76};  // G4 C5 E5
    for (int i = 0; i < 3; ++i)
        mix.note(0.11f * static_cast<float>(i), 0.13f, midi(lead[i]), 0.42f, brass, 0.012f, 0.12f);
    const float at = 0.34f, len = 1.25f - 0.34f;
    mix.note(at, len, midi(79), 0.42f, brass, 0.02f, 0.45f, 14.0f);         // G5
    mix.note(at, len, midi(84), 0.36f, brass, 0.02f, 0.45f, 14.0f, 5.2f);   // C6
    mix.note(at, len, midi(88), 0.26f, {1.0f, 0.3f}, 0.03f, 0.40f, 10.0f);  // E6
    mix.note(at, len, midi(60), 0.30f, {1.0f, 0.4f, 0.2f}, 0.02f, 0.5f);    // C4 root
    return mix.finish(0.7f);
}

void writeSounds(AssetWriter& out) {
    out.wav("Audio/fall", fallSound(), kSampleRate);
    out.wav("Audio/bonus", bonusSound(), kSampleRate);
    out.wav("Audio/levelup", levelUpSound(), kSampleRate);
    out.wav("Audio/highscore", highScoreSound(), kSampleRate);
}

}  // namespace assetgen
