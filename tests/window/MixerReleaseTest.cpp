// Low memory: the mixer frees decoded sounds that are not sounding, and keeps the ones that are.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <memory>
#include <string>

#include "platform/assets/AssetStore.h"
#include "platform/audio/mixer/MixerAudioBackend.h"

TEST(MixerAudioBackend, ReleaseUnusedKeepsWhatIsSounding) {
    auto reader = std::make_shared<const engine::FileAssetReader>(DUOHOP_TEST_ASSETS);
    engine::AssetStore store(reader);
    const engine::AudioClip* fall = store.clip("Audio/fall");
    const engine::AudioClip* bonus = store.clip("Audio/bonus");
    ASSERT_NE(fall, nullptr);
    ASSERT_NE(bonus, nullptr);
    std::string error;
    auto mixer = engine::MixerAudioBackend::open(reader, error);
    if (!mixer) GTEST_SKIP() << "no audio device, not even SDL's dummy one: " << error;

    mixer->play(*fall, {}, 1.0f);  // about half a second long: still sounding below
    mixer->play(*bonus, {}, 1.0f);
    Mix_HaltChannel(Mix_GroupNewer(-1));  // the bonus is over
    ASSERT_EQ(mixer->decodedCount(), 2u);
    mixer->releaseUnused();
    EXPECT_EQ(mixer->decodedCount(), 1u) << "the sounding clip stays";
    Mix_HaltChannel(-1);
    mixer->releaseUnused();
    EXPECT_EQ(mixer->decodedCount(), 0u);
    mixer->play(*fall, {}, 1.0f);  // decodes again from the asset
    EXPECT_EQ(mixer->decodedCount(), 1u);
}
