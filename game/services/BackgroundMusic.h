#pragma once
/// The background music: one synthwave loop that plays on every screen under the stored
/// background-sound switch. A change of the switch is heard in the same frame; the music rises
/// in on start and when the switch goes on, dips out quickly when it goes off, and holds still
/// while a run is paused. It sits under the effects, which play at full volume.

#include "platform/audio/Audio.h"
#include "platform/core/Component.h"

namespace game {

class BackgroundMusic : public engine::Behaviour {
public:
    const engine::AudioClip* music = nullptr;  ///< authored: "Audio/music"

    /// Well under the effects (1.0), so a fall or a level-up always stands out.
    static constexpr float VOLUME = 0.35f;
    /// A slow rise at launch and when switched on, so it never starts with a jolt.
    static constexpr double FADE_IN_SECONDS = 1.5;
    /// Switched off, it is gone at once: just long enough not to click.
    static constexpr double FADE_OUT_SECONDS = 0.12;

    void start() override;
    void update() override;
    ~BackgroundMusic() override;

private:
    void follow();
};

}  // namespace game
