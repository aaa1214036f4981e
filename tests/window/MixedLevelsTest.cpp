// What the game's own sounds add up to, mixed without a device: the music under each effect
// at levels where both are heard, one effect at a time passing the limiter untouched, and
// several at once limited below full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/services/BackgroundMusic.h"
#include "game/services/SoundEffectsHelper.h"
#include "platform/assets/AssetReader.h"
#include "platform/audio/mix/Mixer.h"
#include "platform/audio/mix/VorbisStream.h"
#include "platform/audio/sdl/SdlWav.h"

namespace {

using engine::Mixer;

struct Levels {
    double rmsDb = 0.0;  // RMS in dB of full scale
    double peak = 0.0;   // largest |sample|
    double jump = 0.0;   // largest change from one sample to the next, on one channel
    size_t clipped = 0;  // samples at full scale
};

Levels measure(const std::vector<float>& s, double from, double to) {
    Levels l;
    const size_t a = 2 * size_t(from * Mixer::kSampleRate), b = 2 * size_t(to * Mixer::kSampleRate);
    double sum = 0.0;
    for (size_t i = a; i < b; ++i) {
        const double x = s[i];
        sum += x * x;
        l.peak = std::max(l.peak, std::abs(x));
        l.clipped += std::abs(x) >= 1.0;
        if (i >= a + 2) l.jump = std::max(l.jump, std::abs(x - s[i - 2]));
    }
    l.rmsDb = 10.0 * std::log10(std::max(sum / double(b - a), 1e-20));
    return l;
}

std::string describe(const Levels& l) {
    return "RMS " + std::to_string(l.rmsDb) + " dBFS, peak " + std::to_string(l.peak) +
           ", largest step " + std::to_string(l.jump) + ", clipped " + std::to_string(l.clipped);
}

/// The game's four effects and its music, decoded as the window decodes them.
class MixedLevels : public ::testing::Test {
protected:
    enum Effect { kFall, kBonus, kLevelUp, kHighScore };

    void SetUp() override {
        const engine::FileAssetReader assets(DUOHOP_TEST_ASSETS);
        std::vector<uint8_t> bytes;
        std::string error;
        for (const char* name : {"fall", "bonus", "levelup", "highscore"}) {
            ASSERT_TRUE(assets.read(std::string("Audio/") + name + ".wav", bytes, error)) << error;
            effects_.push_back(engine::decodeWav(bytes, error));
            ASSERT_NE(effects_.back(), nullptr) << name << ": " << error;
        }
        ASSERT_TRUE(assets.read("Audio/music.ogg", bytes, error)) << error;
        music_ = engine::VorbisStream::open(bytes, error);
        ASSERT_NE(music_, nullptr) << error;
    }

    struct Cue {
        double at;
        Effect effect;
    };
    /// Five seconds: the music rising in as on the home screen, and `cues` over it.
    std::vector<float> play(const std::vector<Cue>& cues) {
        Mixer mixer;
        mixer.playMusic(music_.get(), game::BackgroundMusic::VOLUME,
                        game::BackgroundMusic::FADE_IN_SECONDS);
        std::vector<float> out(2 * 5 * Mixer::kSampleRate);
        size_t done = 0;
        for (const Cue& cue : cues) {
            const size_t at = size_t(cue.at * Mixer::kSampleRate);
            mixer.mix(out.data() + 2 * done, at - done);
            done = at;
            mixer.play(effects_[cue.effect].get(), game::SoundEffectsHelper::EFFECT_VOLUME);
        }
        mixer.mix(out.data() + 2 * done, out.size() / 2 - done);
        return out;
    }

    std::vector<std::unique_ptr<engine::PcmClip>> effects_;
    std::unique_ptr<engine::VorbisStream> music_;
};

TEST_F(MixedLevels, TheMusicRisesInUnderTheEffects) {
    const std::vector<float> out = play({});
    const Levels rising = measure(out, 0.0, 0.2), full = measure(out, 1.5, 5.0);
    SCOPED_TRACE("rising: " + describe(rising) + "; then " + describe(full));
    EXPECT_LT(rising.rmsDb, full.rmsDb - 20.0) << "from silence";
    EXPECT_GT(full.rmsDb, -30.0) << "it is heard";
    EXPECT_LT(full.rmsDb, -15.0) << "well under full scale";
    EXPECT_LT(full.peak, 0.5);
}

TEST_F(MixedLevels, EachEffectStandsOutOfTheMusicWithoutClipping) {
    const std::vector<float> music = play({});
    const Levels under = measure(music, 2.0, 2.4);
    for (Effect e : {kFall, kBonus, kLevelUp, kHighScore}) {
        SCOPED_TRACE("effect " + std::to_string(e));
        const std::vector<float> out = play({{2.0, e}});
        const Levels heard = measure(out, 2.0, 2.4);
        SCOPED_TRACE(describe(heard) + " over the music's " + describe(under));
        EXPECT_GT(heard.rmsDb, under.rmsDb + 3.0);
        EXPECT_EQ(heard.clipped, 0u);
        // What it adds to the music is the clip itself, frame for frame: no gap, no late or
        // early start, nothing after its end. (Where effect and music peak together the
        // limiter may shave a few ten-thousandths; a frame out of place differs far more.)
        const engine::PcmClip& clip = *effects_[e];
        const size_t start = 2 * Mixer::kSampleRate;
        for (size_t f = start - 100; f < start + clip.frames() + 100; ++f) {
            const float want =
                f >= start && f < start + clip.frames()
                    ? clip.samples[f - start] / 32768.0f * game::SoundEffectsHelper::EFFECT_VOLUME
                    : 0;
            ASSERT_NEAR(out[2 * f] - music[2 * f], want, 1e-3f) << "frame " << f;
            ASSERT_NEAR(out[2 * f + 1] - music[2 * f + 1], want, 1e-3f) << "frame " << f;
        }
    }
}

TEST_F(MixedLevels, EffectsThatCoincideAreLimitedBelowFullScale) {
    // What a run plays at its busiest: a bonus caught on the bar that levels up, the other
    // ball's bonus, and a fall on a new best (the fall and the fanfare start in one frame).
    // Summed, two effects at once pass full scale; the limiter turns them down instead.
    const std::vector<float> out =
        play({{1.8, kLevelUp}, {1.8, kBonus}, {2.6, kBonus}, {3.0, kFall}, {3.0, kHighScore}});
    const Levels busy = measure(out, 1.8, 4.3);
    SCOPED_TRACE(describe(busy));
    EXPECT_LE(busy.peak, Mixer::kCeiling + 1e-6);
    EXPECT_LT(busy.jump, 1.5);
    EXPECT_EQ(busy.clipped, 0u);
}

}  // namespace
