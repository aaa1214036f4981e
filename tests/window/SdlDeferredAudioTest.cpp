// The window opens its sound device after the first frame: what the game played before it was
// open sounds on the real device (SDL's silent driver here) once it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/assets/AssetStore.h"
#include "platform/audio/Audio.h"
#include "platform/audio/DeferredAudioBackend.h"
#include "platform/audio/sdl/SdlAudioBackend.h"

TEST(SdlDeferredAudio, SoundsPlayedBeforeTheDeviceOpenedAreHeardOnIt) {
    auto reader = std::make_shared<const engine::FileAssetReader>(DUOHOP_TEST_ASSETS);
    engine::AssetStore store(reader);
    const engine::AudioClip* fall = store.clip("Audio/fall");
    const engine::AudioClip* music = store.music("Audio/music");
    ASSERT_NE(fall, nullptr);
    ASSERT_NE(music, nullptr);
    std::string error;
    auto backend = std::make_unique<engine::DeferredAudioBackend>(
        [&]() -> std::unique_ptr<engine::AudioBackend> {
            return engine::SdlAudioBackend::open(reader, error);
        });
    engine::DeferredAudioBackend& deferred = *backend;
    engine::Audio audio(std::move(backend));
    audio.playMusic(*music, 0.35f, 0.0);
    audio.playClipAtPoint(*fall, {}, 1.0f);
    audio.setSuspended(true);  // the app went away before the device answered

    deferred.startOpening();
    deferred.waitForOpening();
    auto* device = dynamic_cast<engine::SdlAudioBackend*>(deferred.device());
    if (!device) GTEST_SKIP() << "no audio device, not even SDL's dummy one: " << error;
    EXPECT_EQ(device->decodedCount(), 2u);
    device->withMixer([&](engine::Mixer& mixer) {
        EXPECT_NE(mixer.playingMusic(), nullptr);
        // Held by the suspension kept with them: the fall is still all there to be heard.
        float out[2 * 64];
        mixer.mix(out, 64);
        for (float sample : out) EXPECT_EQ(sample, 0.0f);
        mixer.pauseEffects(false);
        mixer.pauseMusic(false);
        mixer.mix(out, 64);
        float loudest = 0.0f;
        for (float sample : out) loudest = std::max(loudest, std::abs(sample));
        EXPECT_GT(loudest, 0.0f);
    });
}
