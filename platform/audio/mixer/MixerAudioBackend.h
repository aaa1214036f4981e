#pragma once
/// Sound through SDL2_mixer: every play is a fire-and-forget one-shot on its own channel,
/// so effects overlap. Clips are decoded once per file and kept. Position is ignored: the
/// game's effects are heard at full volume wherever they play.

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/audio/Audio.h"

struct Mix_Chunk;

namespace engine {

class MixerAudioBackend final : public AudioBackend {
public:
    /// Voices that may sound at once; a play beyond that replaces the oldest.
    static constexpr int kChannels = 24;

    /// Opens the default audio device; null with `error` set (one line) when none opens.
    static std::unique_ptr<MixerAudioBackend> open(std::string& error);
    ~MixerAudioBackend() override;

    void play(const AudioClip& clip, Vec3 position, float volume) override;

private:
    MixerAudioBackend() = default;
    Mix_Chunk* chunk(const AudioClip& clip);
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // null: the file did not decode
};

}  // namespace engine
