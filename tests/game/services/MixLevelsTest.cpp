// The game's own sounds through the mixer: the effects sit a stated level above the music bed,
// and the worst overlaps the game makes never reach full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/services/BackgroundMusic.h"
#include "game/services/SoundEffectsHelper.h"
#include "platform/audio/mix/Mixer.h"
#include "platform/audio/mix/VorbisStream.h"

namespace game {
namespace {

using engine::Mixer;
using engine::PcmClip;

std::vector<uint8_t> bytesOf(const std::string& name) {
    std::ifstream in(std::string(DUOHOP_TEST_ASSETS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// The generated effects are 16-bit PCM WAV files at the mixer's rate.
PcmClip wav(const std::string& name) {
    const std::vector<uint8_t> b = bytesOf(name);
    PcmClip clip;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &b[at + 4], 4);
        if (std::memcmp(&b[at], "fmt ", 4) == 0) {
            uint16_t channels = 0, bits = 0;
            uint32_t rate = 0;
            std::memcpy(&channels, &b[at + 10], 2);
            std::memcpy(&rate, &b[at + 12], 4);
            std::memcpy(&bits, &b[at + 22], 2);
            EXPECT_EQ(rate, uint32_t(Mixer::kSampleRate)) << name;
            EXPECT_EQ(bits, 16) << name;
            clip.channels = channels;
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            clip.samples.resize(std::min<size_t>(size, b.size() - at - 8) / 2);
            std::memcpy(clip.samples.data(), &b[at + 8], clip.samples.size() * 2);
        }
        at += 8 + size + (size & 1);
    }
    EXPECT_FALSE(clip.samples.empty()) << name;
    return clip;
}

double dbfs(double linear) {
    return 20.0 * std::log10(linear);
}

/// Root mean square of the frames where anything sounds (an effect's tail of silence aside).
double rms(const std::vector<float>& out) {
    double sum = 0.0;
    size_t n = 0;
    for (float s : out)
        if (std::fabs(s) > 1e-4f) sum += double(s) * s, ++n;
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

const char* const EFFECTS[] = {"Audio/fall.wav", "Audio/bonus.wav", "Audio/levelup.wav",
                               "Audio/highscore.wav"};

class MixLevels : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : EFFECTS) clips_.push_back(wav(name));
        std::string error;
        music_ = engine::VorbisStream::open(bytesOf("Audio/music.ogg"), error);
        ASSERT_NE(music_, nullptr) << error;
    }
    /// `seconds` of the mixer's output with the music bed under it (already risen).
    std::vector<float> run(Mixer& m, double seconds, bool music) {
        if (music) m.playMusic(music_.get(), BackgroundMusic::VOLUME, 0.0);
        std::vector<float> out(2 * size_t(seconds * Mixer::kSampleRate));
        m.mix(out.data(), out.size() / 2);
        return out;
    }
    std::vector<PcmClip> clips_;
    std::unique_ptr<engine::VorbisStream> music_;
};

// The levels the README states: each effect 3 to 8 dB above the music bed, none so loud alone
// that the limiter has to touch it.
TEST_F(MixLevels, EachEffectSitsAboveTheMusicBed) {
    Mixer bed;
    const double music = rms(run(bed, 8.0, true));
    for (size_t i = 0; i < clips_.size(); ++i) {
        SCOPED_TRACE(EFFECTS[i]);
        Mixer m;
        m.play(&clips_[i], SoundEffectsHelper::EFFECT_VOLUME);
        const std::vector<float> out = run(m, 1.5, false);
        const double above = dbfs(rms(out)) - dbfs(music);
        std::printf("%s: %.1f dBFS RMS, %.1f dB above the music bed (%.1f dBFS)\n", EFFECTS[i],
                    dbfs(rms(out)), above, dbfs(music));
        EXPECT_GE(above, 3.0);
        EXPECT_LE(above, 8.0);
        float peak = 0.0f;
        for (float s : out) peak = std::max(peak, std::fabs(s));
        EXPECT_LT(peak, Mixer::kKnee) << "a single effect passes the limiter untouched";
    }
}

// The overlaps a run makes (a fall with a new best, a level-up with a bonus 0.12 s later, and
// every effect at once at every offset of a few milliseconds), over the music: no sample at or
// near full scale.
TEST_F(MixLevels, TheWorstOverlapsNeverReachFullScale) {
    struct Start {
        size_t effect;
        double at;
    };
    std::vector<std::vector<Start>> overlaps = {
        {{0, 0.0}, {3, 0.0}},            // a fall with a new best
        {{2, 0.0}, {1, 0.12}},           // a level-up, then a bonus
        {{2, 0.0}, {1, 0.0}, {1, 0.0}},  // two bonuses on a level-up
    };
    for (double lag = 0.0; lag < 0.05; lag += 0.003)  // all four, staggered
        overlaps.push_back({{0, 0.0}, {1, lag}, {2, 2 * lag}, {3, 3 * lag}});
    for (const auto& overlap : overlaps) {
        Mixer m;
        m.playMusic(music_.get(), BackgroundMusic::VOLUME, 0.0);
        std::vector<int16_t> out(2 * 2 * Mixer::kSampleRate);
        size_t done = 0;
        for (const Start& s : overlap) {
            const size_t at = size_t(s.at * Mixer::kSampleRate);
            if (at > done) m.mix(out.data() + 2 * done, at - done), done = at;
            m.play(&clips_[s.effect], SoundEffectsHelper::EFFECT_VOLUME);
        }
        m.mix(out.data() + 2 * done, out.size() / 2 - done);
        int peak = 0;
        for (int16_t s : out) peak = std::max(peak, std::abs(int(s)));
        EXPECT_LT(peak, 32767) << "a sample at full scale";
        EXPECT_LE(peak, int(32767 * Mixer::kCeiling) + 1);
        music_ = nullptr;
        SetUp();  // the music from its start again
    }
}

}  // namespace
}  // namespace game
