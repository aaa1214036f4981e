#pragma once
/// Sound through SDL2_mixer: every play is a fire-and-forget one-shot on its own channel,
/// so effects overlap; music streams on the mixer's music channel, looping. Clips are decoded
/// once per file and kept. Position is ignored: the game's effects are heard at full volume
/// wherever they play.

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/audio/Audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class MixerAudioBackend final : public AudioBackend {
public:
    /// Voices that may sound at once; a play beyond that replaces the oldest.
    static constexpr int kChannels = 24;

    /// Opens the default audio device; null with `error` set (one line) when none opens.
    static std::unique_ptr<MixerAudioBackend> open(std::string& error);
    ~MixerAudioBackend() override;

    void play(const AudioClip& clip, Vec3 position, float volume) override;
    void playMusic(const AudioClip& clip, float volume, double fadeIn) override;
    void stopMusic(double fadeOut) override;
    void pauseMusic(bool paused) override;
    void pauseEffects(bool paused) override;

private:
    MixerAudioBackend() = default;
    Mix_Chunk* chunk(const AudioClip& clip);
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // null: the file did not decode
    std::unordered_map<std::string, Mix_Music*> music_;   // null: the file did not decode
};

}  // namespace engine
