#pragma once
/// Sound through SDL's own audio device: our Mixer runs in the device's callback, so effects
/// overlap on voices of their own and the music streams beside them, looping. Effects (WAV)
/// are decoded once per file and kept; music (Ogg Vorbis) is kept compressed and decoded as it
/// plays. Position is ignored: the game's effects are heard at full volume wherever they play.

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/assets/AssetReader.h"
#include "platform/audio/Audio.h"
#include "platform/audio/mix/Mixer.h"
#include "platform/audio/mix/VorbisStream.h"

namespace engine {

class SdlAudioBackend final : public AudioBackend {
public:
    /// Opens the default audio device; clips are read through `assets`. Null with `error` set
    /// (one line) when no device opens.
    static std::unique_ptr<SdlAudioBackend> open(std::shared_ptr<const AssetReader> assets,
                                                 std::string& error);
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    void play(const AudioClip& clip, Vec3 position, float volume) override;
    void playMusic(const AudioClip& clip, float volume, double fadeIn) override;
    void stopMusic(double fadeOut) override;
    void pauseMusic(bool paused) override;
    void pauseEffects(bool paused) override;
    void releaseUnused() override;

    /// Decoded clips and music tracks held now (tests of releaseUnused).
    size_t decodedCount() const;
    /// Runs `change` on the mixer with the device locked (tests stop voices through it).
    template <class F>
    void withMixer(F&& change) {
        Locked lock(device_);
        change(mixer_);
    }

private:
    /// Holds the device's lock, so the callback is not running, for its lifetime.
    class Locked {
    public:
        explicit Locked(unsigned device);
        ~Locked();
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        unsigned device_;
    };

    explicit SdlAudioBackend(std::shared_ptr<const AssetReader> assets);
    static void fill(void* self, unsigned char* stream, int bytes);
    const PcmClip* clip(const AudioClip& clip);
    VorbisStream* track(const AudioClip& clip);

    std::shared_ptr<const AssetReader> assets_;
    // Null: the file did not decode (it warned once).
    std::unordered_map<std::string, std::unique_ptr<PcmClip>> clips_;
    std::unordered_map<std::string, std::unique_ptr<VorbisStream>> tracks_;
    Mixer mixer_;
    unsigned device_ = 0;  // SDL_AudioDeviceID; 0 is none
};

}  // namespace engine
