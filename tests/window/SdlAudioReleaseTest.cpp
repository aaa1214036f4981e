// Low memory: the backend frees decoded sounds that are not sounding, and keeps the ones that
// are (the music playing too, paused or not).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetStore.h"
#include "platform/audio/sdl/SdlAudioBackend.h"

TEST(SdlAudioBackend, ReleaseUnusedKeepsWhatIsSounding) {
    auto reader = std::make_shared<const engine::FileAssetReader>(DUOHOP_TEST_ASSETS);
    engine::AssetStore store(reader);
    const engine::AudioClip* fall = store.clip("Audio/fall");
    const engine::AudioClip* bonus = store.clip("Audio/bonus");
    const engine::AudioClip* music = store.music("Audio/music");
    ASSERT_NE(fall, nullptr);
    ASSERT_NE(bonus, nullptr);
    ASSERT_NE(music, nullptr);
    std::string error;
    auto audio = engine::SdlAudioBackend::open(reader, error);
    if (!audio) GTEST_SKIP() << "no audio device, not even SDL's dummy one: " << error;

    audio->play(*bonus, {}, 1.0f);
    // As many falls as there are voices: the bonus, the oldest, gives way to the last.
    for (int i = 0; i < engine::Mixer::kVoices; ++i) audio->play(*fall, {}, 1.0f);
    audio->pauseEffects(true);  // about half a second long, and now held: still sounding below
    audio->playMusic(*music, 0.35f, 0.0);
    audio->pauseMusic(true);
    ASSERT_EQ(audio->decodedCount(), 3u);
    audio->releaseUnused();
    EXPECT_EQ(audio->decodedCount(), 2u) << "the sounding clip and the paused music stay";

    audio->stopMusic(0.0);
    audio->withMixer([&](engine::Mixer& mixer) {  // the falls play to their end
        mixer.pauseEffects(false);
        std::vector<int16_t> sink(2 * size_t(std::ceil(fall->seconds * mixer.kSampleRate) + 1));
        mixer.mix(sink.data(), sink.size() / 2);
        EXPECT_FALSE(mixer.playingMusic());
    });
    audio->releaseUnused();
    EXPECT_EQ(audio->decodedCount(), 0u);
    audio->play(*fall, {}, 1.0f);  // decodes again from the asset
    EXPECT_EQ(audio->decodedCount(), 1u);
}
