#pragma once
/// Plays the game's four one-shot effects at the controller's position, gated by the stored
/// effects switch. The two switches are copied from the preference store by setSoundFlg.

#include "platform/audio/Audio.h"
#include "platform/core/Component.h"

namespace game {

class SoundEffectsHelper : public engine::Behaviour {
public:
    ~SoundEffectsHelper() override;

    /// The effects' level: a lone effect peaks at -5 dBFS or less, under the mixer's limiter's
    /// knee, and sits 4-7 dB above the music bed (RMS; README, Sound).
    static constexpr float EFFECT_VOLUME = 0.7f;
    static SoundEffectsHelper* Instance;
    const engine::AudioClip* ballNeonBarSound = nullptr;  ///< a ball fell: the run ends
    const engine::AudioClip* ballBonusIconSound = nullptr;
    const engine::AudioClip* upLevelSound = nullptr;
    const engine::AudioClip* hishScoreSound = nullptr;
    static bool canMakeSoundFlg;
    static bool canMakeBackgroundSoundFlg;

    void awake() override;

    void setSoundFlg();
    void MakeBallNeonBarSound();
    void MakeBallBonusIconSound();
    void MakeLevelUpSound();
    void MakeHighScoreSound();

    /// Back to the values of process start-up (a fresh scene in the same process).
    static void resetForNewScene();

private:
    void MakeSound(const engine::AudioClip* originalClip);
    static bool CanMakeSound() { return canMakeSoundFlg; }
    static bool CanMakeSoundBackground() { return canMakeBackgroundSoundFlg; }
};

}  // namespace game
