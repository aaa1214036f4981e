// The software mixer without a device: effects on their voices, the music stream with its
// loop, fades and pause, and what the device would be handed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "assetgen/OggWriter.h"
#include "platform/audio/mix/Mixer.h"
#include "platform/audio/mix/VorbisStream.h"
#include "support/MallocCounter.h"

namespace engine {
namespace {

// Each test drives a Mixer by hand: it starts clips or a Vorbis stream, pulls blocks of
// interleaved stereo frames, and compares them with values worked out beforehand. Time is counted
// in frames pulled, so fades, voice endings and the limiter's recovery move on only when a test
// mixes. Clips and streams are passed as plain pointers, so each test keeps them alive and in
// place while they sound. The effect tests use made-up clips with known sample values, while the
// music tests share a fixture that encodes a short tone and decodes it once as the reference.
constexpr float kPi = 3.14159265f;

/// A clip holding one value per channel throughout.
PcmClip steady(size_t frames, float left, float right, int channels) {
    PcmClip c;
    c.channels = channels;
    for (size_t i = 0; i < frames; ++i) {
        // Samples are fractions of 32768, so 0.25 is stored as 8192. A level of 1.0 would give
        // 32768, one more than int16_t holds, so callers stay below it. The right level is ignored
        // for a mono clip.
        c.samples.push_back(static_cast<int16_t>(left * 32768.0f));
        if (channels == 2) c.samples.push_back(static_cast<int16_t>(right * 32768.0f));
    }
    return c;
}

/// A mono clip whose sample i is i, to tell where a voice is.
PcmClip ramp(size_t frames) {
    PcmClip c;
    // The index has to fit in int16_t, so a ramp must not be longer than 32768 frames. A voice at
    // frame 1000 then reads as 1000 / 32768 in the mix.
    for (size_t i = 0; i < frames; ++i) c.samples.push_back(static_cast<int16_t>(i));
    return c;
}

std::vector<float> mixed(Mixer& m, size_t frames) {
    // Two floats a frame, left then right: frame i is at 2 * i and 2 * i + 1.
    std::vector<float> out(2 * frames, -9.0f);  // anything left unwritten shows
    m.mix(out.data(), frames);
    return out;
}

TEST(Mixer, VoicesSumOnBothChannelsAndAQuietMixPassesTheLimiterUnchanged) {
    struct Voice {
        float left, right;
        int channels;
        float volume;
    };
    struct Case {
        const char* name;
        std::vector<Voice> voices;
        float left, right;  // what is heard
    };
    const Case cases[] = {
        {"one mono voice on both sides", {{0.25f, 0, 1, 1.0f}}, 0.25f, 0.25f},
        {"two voices add", {{0.25f, 0, 1, 1.0f}, {0.125f, 0, 1, 1.0f}}, 0.375f, 0.375f},
        {"a stereo voice keeps its sides", {{0.5f, -0.25f, 2, 1.0f}}, 0.5f, -0.25f},
        {"the volume scales", {{0.5f, -0.5f, 2, 0.5f}}, 0.25f, -0.25f},
        {"a volume above 1 is 1", {{0.5f, 0, 1, 3.0f}}, 0.5f, 0.5f},
        {"a volume below 0 is silence", {{0.5f, 0, 1, -1.0f}}, 0.0f, 0.0f},
        {"up to the knee", {{0.375f, -0.25f, 2, 1.0f}, {0.25f, -0.375f, 2, 1.0f}}, 0.625f, -0.625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PcmClip> clips;
        // All clips are built before the first play, because a growing vector moves its elements
        // and would leave the mixer with dangling pointers. At 2000 frames they outlast the 1500
        // mixed, so no voice ends during the check.
        for (const Voice& v : c.voices) clips.push_back(steady(2000, v.left, v.right, v.channels));
        Mixer m;
        for (size_t i = 0; i < clips.size(); ++i) m.play(&clips[i], c.voices[i].volume);
        // More frames than one pass of the mixer, so every pass is seen.
        const std::vector<float> out = mixed(m, 1500);
        for (size_t i = 0; i < 1500; ++i) {
            ASSERT_NEAR(out[2 * i], c.left, 1e-4f) << "frame " << i;
            ASSERT_NEAR(out[2 * i + 1], c.right, 1e-4f) << "frame " << i;
        }
        // The device's 16 bits.
        Mixer again;
        // The first mixer is already 1500 frames in, so the 16-bit form of mix is checked on a new
        // one from the same start.
        for (size_t i = 0; i < clips.size(); ++i) again.play(&clips[i], c.voices[i].volume);
        int16_t frame[2];
        again.mix(frame, 1);
        // A level of 0.25 comes to 8191.75 in 16 bits; the tolerance of one step allows for either
        // way of making it whole.
        EXPECT_NEAR(frame[0], c.left * 32767.0f, 1.0f);
        EXPECT_NEAR(frame[1], c.right * 32767.0f, 1.0f);
    }
}

// Above the knee the mix is turned down as a whole: both sides by the same gain, steady for a
// steady sum, never reaching full scale however much is stacked.
TEST(Mixer, ALoudSumIsLimitedBelowFullScaleOnBothSidesAlike) {
    struct Case {
        const char* name;
        float left, right;  // of each voice
        int voices;
    };
    const Case cases[] = {
        {"just over the knee", 0.4f, 0.0f, 2},
        {"two loud voices", 0.75f, -0.75f, 2},
        {"one side louder", 0.6f, 0.15f, 3},
        {"every voice near full scale", 0.99f, -0.99f, Mixer::kVoices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PcmClip clip = steady(3000, c.left, c.right, 2);
        Mixer m;
        // One clip may sound on several voices at once: each play takes a voice of its own, so the
        // levels add up, as in 3 * 0.6 = 1.8.
        for (int i = 0; i < c.voices; ++i) m.play(&clip, 1.0f);
        const std::vector<float> out = mixed(m, 2500);
        // The left side is at least as loud as the right in each case, so its sum is the one to
        // compare with the limits. It is also never zero, which the division of right by left
        // below depends on.
        const float sum = std::fabs(c.left * float(c.voices));
        for (size_t i = 0; i < 2500; ++i) {
            ASSERT_LE(std::fabs(out[2 * i]), Mixer::kCeiling + 1e-6f) << "frame " << i;
            ASSERT_GT(std::fabs(out[2 * i]), Mixer::kKnee) << "frame " << i;
            // Comparing with the very first frame also rules out a gradual onset: the gain has to
            // be right from frame 0.
            ASSERT_FLOAT_EQ(out[2 * i], out[0]) << "a steady sum keeps a steady gain";
            // The same gain on both sides keeps the picture.
            ASSERT_NEAR(out[2 * i + 1] / out[2 * i], c.right / c.left, 1e-3f);
        }
        EXPECT_LT(std::fabs(out[0]), sum) << "turned down";
        Mixer again;
        for (int i = 0; i < c.voices; ++i) again.play(&clip, 1.0f);
        std::vector<int16_t> frames(2 * 2500);
        again.mix(frames.data(), 2500);
        // Widened to int before taking the magnitude, since 32768 does not fit in int16_t. The
        // extra 1 leaves room for rounding.
        for (int16_t s : frames) ASSERT_LE(std::abs(int(s)), 32767 * Mixer::kCeiling + 1);
    }
}

// After a loud moment the gain comes back: a quiet sound that follows is heard at its level.
TEST(Mixer, TheLimiterLetsGoAfterALoudMoment) {
    const PcmClip loud = steady(2000, 0.9f, 0.9f, 2);
    const PcmClip quiet = steady(40000, 0.2f, 0.2f, 2);
    Mixer m;
    m.play(&loud, 1.0f);
    m.play(&quiet, 1.0f);
    // The two clips add up to 1.1 for 2000 frames, then the quiet one goes on alone at 0.2. The
    // 17640 frames after that are 0.4 s at 44100 Hz, and the quiet clip is long enough to last
    // through them.
    const std::vector<float> out = mixed(m, 2000 + 4 * 44100 / 10);
    EXPECT_LE(out[2 * 1999], Mixer::kCeiling + 1e-6f);
    EXPECT_LT(out[2 * 2000], 0.2f) << "still turned down just after";
    // Twice the frame count less 2 is the left sample of the last frame.
    EXPECT_NEAR(out[2 * (2000 + 4 * 44100 / 10) - 2], 0.2f, 1e-3f) << "back after 0.4 s";
}

TEST(Mixer, AVoicePlaysItsClipOnceAndIsFreed) {
    const PcmClip clip = steady(700, 0.5f, 0, 1);
    Mixer m;
    m.play(&clip, 1.0f);
    // A play counts as sounding at once, before any frame has been mixed.
    EXPECT_TRUE(m.sounding(&clip));
    const std::vector<float> out = mixed(m, 1000);
    EXPECT_NEAR(out[2 * 699], 0.5f, 1e-4f);
    // Frame 699 is the last of the 700, so frame 700 must be exact silence, within the same block
    // in which the voice ended.
    EXPECT_EQ(out[2 * 700], 0.0f) << "nothing after its last frame";
    EXPECT_EQ(out[2 * 999 + 1], 0.0f);
    EXPECT_FALSE(m.sounding(&clip));
    m.play(nullptr, 1.0f);  // a clip that did not decode: nothing
    const PcmClip empty;
    m.play(&empty, 1.0f);
    EXPECT_FALSE(m.sounding(&empty));
}

TEST(Mixer, APlayBeyondTheVoicesReplacesTheOldest) {
    // The vector gets its full size here and never grows, so the pointers given to the mixer stay
    // good. Each clip lasts 10000 frames, so a voice can go silent here only by being replaced.
    std::vector<PcmClip> clips(Mixer::kVoices + 2, steady(10000, 0.01f, 0, 1));
    Mixer m;
    for (int i = 0; i < Mixer::kVoices; ++i) m.play(&clips[i], 1.0f);
    mixed(m, 100);  // all of them part-played
    m.play(&clips[Mixer::kVoices], 1.0f);
    EXPECT_FALSE(m.sounding(&clips[0])) << "the first play gave way";
    // Clip 0 is gone; the rest of the first batch and the newcomer, at index kVoices, fill the
    // voices.
    for (int i = 1; i <= Mixer::kVoices; ++i) EXPECT_TRUE(m.sounding(&clips[i])) << i;
    m.play(&clips[Mixer::kVoices + 1], 1.0f);
    EXPECT_FALSE(m.sounding(&clips[1])) << "then the second";
    // Age goes by when a play began, not by which voice it took: the newcomer took over the oldest
    // play's voice but is now the youngest.
    EXPECT_TRUE(m.sounding(&clips[Mixer::kVoices])) << "not the one that replaced the first";
    // The newcomer starts from its beginning: all voices sound, none twice.
    const std::vector<float> out = mixed(m, 1);
    // 0.01 is stored as 327 / 32768, about 0.00998, so the sum falls slightly short of the product
    // and the tolerance covers that.
    EXPECT_NEAR(out[0], Mixer::kVoices * 0.01f, 1e-3f);
}

TEST(Mixer, HeldEffectsKeepTheirPlaceAndNewOnesPlay) {
    const PcmClip held = ramp(3000);
    const PcmClip fresh = steady(3000, 0.5f, 0, 1);
    Mixer m;
    m.play(&held, 1.0f);
    // Uses up ramp samples 0 to 999, so the next one due is 1000.
    mixed(m, 1000);
    m.pauseEffects(true);
    std::vector<float> out = mixed(m, 800);
    // The ramp would give a value above zero here if it were still running.
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2 * 799], 0.0f);
    EXPECT_TRUE(m.sounding(&held)) << "held is still sounding";
    // The hold covers the voices in play when it was set; one started afterwards is not caught by
    // it.
    m.play(&fresh, 1.0f);
    out = mixed(m, 1);
    EXPECT_NEAR(out[0], 0.5f, 1e-4f) << "a play while held sounds";
    m.pauseEffects(false);
    out = mixed(m, 1);
    // The 800 held frames and the single frame of the new clip did not move the ramp, so it adds
    // sample 1000, about 0.0305, to the 0.5.
    EXPECT_NEAR(out[0], 0.5f + 1000.0f / 32768.0f, 1e-5f) << "on from the frame it was held at";
}

/// A short stereo Ogg Vorbis file made with the asset generator's encoder: a tone on each side.
class MixerMusic : public ::testing::Test {
protected:
    static constexpr size_t kFrames = 11025;  // a quarter of a second

    void SetUp() override {
        // A writable array, because mkdtemp puts the final name in place of the X's.
        char dir[] = "/tmp/duohop-mixer-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
        assetgen::Stereo tone;
        for (size_t i = 0; i < kFrames; ++i) {
            const float t = float(i) / Mixer::kSampleRate;
            // 441 Hz over a quarter of a second is 110.25 cycles, so the left side ends near its
            // peak and starts again from zero. A loop that is off by some frames therefore shows
            // clearly. The two sides differ in pitch and level, so a swap would show too.
            tone.left.push_back(0.5f * std::sin(2 * kPi * 441.0f * t));
            tone.right.push_back(0.4f * std::sin(2 * kPi * 882.0f * t));
        }
        const std::string file = (dir_ / "tone.ogg").string();
        ASSERT_TRUE(assetgen::writeOgg(file, tone, Mixer::kSampleRate, 0.4f));
        std::ifstream in(file, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        music_ = open();
        // What one pass of the file decodes to, straight through.
        const auto reference = open();
        reference_.resize(2 * kFrames + 2);
        // Vorbis is lossy, so playback is compared with this decode and not with the tone itself.
        // Asking for one frame more than the file has and getting kFrames shows that the stream
        // stops at its end by itself; the looping is the mixer's work. A second stream is used so
        // that music_ stays at its start.
        ASSERT_EQ(reference->read(reference_.data(), kFrames + 1), kFrames);
        reference_.resize(2 * kFrames);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::unique_ptr<VorbisStream> open() {
        std::string error;
        auto s = VorbisStream::open(bytes_, error);
        // An EXPECT, since the fatal ASSERT macros cannot be used in a function that returns a
        // value. Tests check music_ for null themselves.
        EXPECT_NE(s, nullptr) << error;
        return s;
    }
    /// The file's sample at frame `i` of the loop, on `side` (0 left, 1 right).
    float heard(size_t i, int side) const { return reference_[2 * (i % kFrames) + size_t(side)]; }

    std::filesystem::path dir_;
    std::vector<uint8_t> bytes_;
    // The mixer only borrows this stream. Each test's Mixer is a local, so it is gone before the
    // fixture destroys the stream.
    std::unique_ptr<VorbisStream> music_;
    std::vector<float> reference_;
};

TEST_F(MixerMusic, TheFileDecodesToTheFramesItWasMadeOf) {
    ASSERT_NE(music_, nullptr);
    EXPECT_EQ(music_->frames(), kFrames);
    EXPECT_EQ(music_->sampleRate(), Mixer::kSampleRate);
    EXPECT_EQ(music_->channels(), 2);
    double peak = 0.0;
    for (float s : reference_) peak = std::max(peak, double(std::abs(s)));
    EXPECT_NEAR(peak, 0.5, 0.05) << "the tone's level survives the encoder";
    std::string error;
    // An Ogg page begins with OggS, so these bytes must be turned down with a null stream and a
    // message.
    const std::vector<uint8_t> notOgg{'R', 'I', 'F', 'F', 0, 0, 0, 0};
    EXPECT_EQ(VorbisStream::open(notOgg, error), nullptr);
    EXPECT_NE(error, "");
}

TEST_F(MixerMusic, LoopsWithoutAGap) {
    ASSERT_NE(music_, nullptr);
    Mixer m;
    m.playMusic(music_.get(), 1.0f, 0.0);
    // Over two passes, in uneven pieces as a device asks for them.
    std::vector<float> out;
    // The first two pieces end exactly on the loop point, at 1000 + 10025 = 11025. The piece of
    // 12000 is longer than a whole pass and crosses the second loop point inside one call.
    // Together they make 23565 frames, past the 22050 of two passes.
    for (size_t piece : {1000u, 10025u, 7u, 12000u, 533u}) {
        const std::vector<float> p = mixed(m, piece);
        out.insert(out.end(), p.begin(), p.end());
    }
    ASSERT_GT(out.size() / 2, 2 * kFrames);
    for (size_t i = 0; i < out.size() / 2; ++i) {
        ASSERT_NEAR(out[2 * i], heard(i, 0), 1e-6f) << "frame " << i;
        ASSERT_NEAR(out[2 * i + 1], heard(i, 1), 1e-6f) << "frame " << i;
    }
}

TEST_F(MixerMusic, FadesInFromSilenceAtItsVolume) {
    ASSERT_NE(music_, nullptr);
    Mixer m;
    const size_t fade = 4410;  // 0.1 s
    m.playMusic(music_.get(), 0.35f, 0.1);
    const std::vector<float> out = mixed(m, 2 * fade);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    for (size_t i = 0; i < 2 * fade; ++i) {
        // The ramp is linear per frame and multiplies the volume: frame 2205 is halfway, with a
        // gain of 0.175, and from frame 4410 on it stays at 0.35.
        const float gain = 0.35f * std::min(1.0f, float(i) / fade);
        ASSERT_NEAR(out[2 * i], heard(i, 0) * gain, 1e-4f) << "frame " << i;
        ASSERT_NEAR(out[2 * i + 1], heard(i, 1) * gain, 1e-4f) << "frame " << i;
    }
}

TEST_F(MixerMusic, StopsAfterFadingOutFromWhereItWas) {
    ASSERT_NE(music_, nullptr);
    Mixer m;
    m.playMusic(music_.get(), 1.0f, 0.0);
    mixed(m, 1000);
    const size_t fade = 2205;  // 0.05 s
    m.stopMusic(0.05);
    EXPECT_EQ(m.playingMusic(), music_.get()) << "still sounding while it fades";
    const std::vector<float> out = mixed(m, fade + 600);
    for (size_t i = 0; i < fade; ++i) {
        // The fade starts from full gain at frame 1000, where the music had got to, and the stream
        // keeps advancing under it.
        const float gain = 1.0f - float(i) / fade;
        ASSERT_NEAR(out[2 * i], heard(1000 + i, 0) * gain, 1e-4f) << "frame " << i;
    }
    // Exact zeros: once the fade is over the music adds nothing, even within the block where it
    // ended.
    for (size_t i = fade; i < fade + 600; ++i) ASSERT_EQ(out[2 * i], 0.0f) << "frame " << i;
    // The stream is let go by mixing past the end of the fade; until then the mixer still holds
    // its pointer.
    EXPECT_EQ(m.playingMusic(), nullptr);
}

TEST_F(MixerMusic, PauseHoldsThePlaceAndAStopWhilePausedIsAtOnce) {
    ASSERT_NE(music_, nullptr);
    Mixer m;
    m.playMusic(music_.get(), 1.0f, 0.0);
    mixed(m, 3000);
    m.pauseMusic(true);
    std::vector<float> out = mixed(m, 1000);
    for (float s : out) ASSERT_EQ(s, 0.0f);
    m.pauseMusic(false);
    out = mixed(m, 500);
    for (size_t i = 0; i < 500; ++i)
        ASSERT_NEAR(out[2 * i], heard(3000 + i, 0), 1e-6f) << "on from frame 3000: " << i;

    m.pauseMusic(true);
    // The fade length has no effect here: paused music is silent already, so it is dropped without
    // waiting for 1.5 s of frames.
    m.stopMusic(1.5);
    EXPECT_EQ(m.playingMusic(), nullptr);
    m.pauseMusic(false);  // nothing to resume
    out = mixed(m, 10);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(MixerMusic, PlayingAgainStartsFromTheTop) {
    ASSERT_NE(music_, nullptr);
    Mixer m;
    m.playMusic(music_.get(), 1.0f, 0.0);
    mixed(m, 5000);
    // The same stream again, now 5000 frames in: playing it has to rewind it, not carry on from
    // there.
    m.playMusic(music_.get(), 1.0f, 0.0);
    const std::vector<float> out = mixed(m, 200);
    for (size_t i = 0; i < 200; ++i) ASSERT_NEAR(out[2 * i], heard(i, 0), 1e-6f) << i;
}

TEST_F(MixerMusic, MusicAndEffectsMixWithoutAllocating) {
    ASSERT_NE(music_, nullptr);
    if (!alloccount::available()) GTEST_SKIP() << "allocations are not counted here";
    // The clips, the output buffer and the start of the music all come before counting begins, so
    // only play and mix are measured.
    std::vector<PcmClip> clips(Mixer::kVoices + 4, steady(3000, 0.02f, -0.02f, 2));
    Mixer m;
    m.playMusic(music_.get(), 0.35f, 0.05);
    std::vector<int16_t> out(2 * 512);
    alloccount::start();
    // 80 * 512 = 40960 frames go past the loop point at 11025 three times. A clip of 3000 frames
    // ends during its sixth pass, so voices are freed and taken again while allocations are
    // counted.
    for (int pass = 0; pass < 80; ++pass) {  // past the loop point, voices ending and replaced
        m.play(&clips[size_t(pass) % clips.size()], 0.8f);
        m.mix(out.data(), 512);
    }
    EXPECT_EQ(alloccount::stop(), 0);
}

}  // namespace
}  // namespace engine
