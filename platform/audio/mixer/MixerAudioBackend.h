#pragma once
/// Sound through SDL2_mixer: every play is a fire-and-forget one-shot on its own channel,
/// so effects overlap; music streams on the mixer's music channel, looping. Clips are decoded
/// once per file and kept. Position is ignored: the game's effects are heard at full volume
/// wherever they play.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/assets/AssetReader.h"

#include "platform/audio/Audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class MixerAudioBackend final : public AudioBackend {
public:
    /// Voices that may sound at once; a play beyond that replaces the oldest.
    static constexpr int kChannels = 24;

    /// Opens the default audio device; clips are read through `assets`. Null with `error` set
    /// (one line) when no device opens.
    static std::unique_ptr<MixerAudioBackend> open(std::shared_ptr<const AssetReader> assets,
                                                   std::string& error);
    ~MixerAudioBackend() override;

    void play(const AudioClip& clip, Vec3 position, float volume) override;
    void playMusic(const AudioClip& clip, float volume, double fadeIn) override;
    void stopMusic(double fadeOut) override;
    void pauseMusic(bool paused) override;
    void pauseEffects(bool paused) override;
    void releaseUnused() override;

    /// Decoded clips and music tracks held now (tests of releaseUnused).
    size_t decodedCount() const;

private:
    /// A music track streams from its file's bytes, which must outlive it.
    struct Track {
        Mix_Music* music = nullptr;  // null: the file did not decode
        std::vector<uint8_t> bytes;
    };
    explicit MixerAudioBackend(std::shared_ptr<const AssetReader> assets)
        : assets_(std::move(assets)) {}
    Mix_Chunk* chunk(const AudioClip& clip);
    Track& track(const AudioClip& clip);

    std::shared_ptr<const AssetReader> assets_;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // null: the file did not decode
    std::unordered_map<std::string, std::unique_ptr<Track>> music_;
    std::string currentMusic_;  // file of the track last started
};

}  // namespace engine
