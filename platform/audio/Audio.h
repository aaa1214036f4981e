#pragma once
/// One-shot sound effects and one looping music track. The game asks for a clip to be played
/// once at a point, or for music to start, stop or pause; the backend (our mixer on SDL's
/// audio device in the window, nothing headless) makes it sound. Every play and every music
/// change is also recorded with its game time, so headless runs and tests can see what would
/// be heard.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetStore.h"
#include "platform/core/Types.h"

namespace engine {

/// What actually makes sound. Implementations must return at once (fire and forget).
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(const AudioClip& clip, Vec3 position, float volume) = 0;
    /// Starts `clip` looping at `volume`, rising from silence over `fadeIn` seconds; replaces
    /// whatever music played.
    virtual void playMusic(const AudioClip& /*clip*/, float /*volume*/, double /*fadeIn*/) {}
    /// Fades the music out over `fadeOut` seconds (0: at once) and stops it.
    virtual void stopMusic(double /*fadeOut*/) {}
    virtual void pauseMusic(bool /*paused*/) {}
    /// Holds every effect still sounding (the app went to the background), or lets them go on.
    virtual void pauseEffects(bool /*paused*/) {}
    /// Frees decoded sounds that are not sounding (low memory); they decode again when played.
    virtual void releaseUnused() {}
};

/// The silent backend.
class NullAudioBackend final : public AudioBackend {
public:
    void play(const AudioClip&, Vec3, float) override {}
};

class Audio {
public:
    struct Play {
        std::string clip;
        double time;
        Vec3 position;
        float volume;
    };

    /// A change of the music, as recorded.
    struct MusicChange {
        std::string action;  ///< "play", "stop", "pause", "resume", "suspend" or "wake"
        std::string clip;
        double time;
        float volume;
        double fade;  ///< seconds of the fade in (play) or out (stop); 0 otherwise
    };

    /// Game seconds now, for the play log; the engine hands its scaled clock.
    using TimeSource = std::function<double()>;

    explicit Audio(std::unique_ptr<AudioBackend> backend = std::make_unique<NullAudioBackend>(),
                   TimeSource now = {});
    /// Plays `clip` once at `position`; overlapping plays are allowed.
    void playClipAtPoint(const AudioClip& clip, Vec3 position, float volume = 1.0f);
    /// Every play so far, oldest first; plays beyond the first kMaxLog are not logged.
    const std::vector<Play>& plays() const { return plays_; }

    /// Starts `clip` looping; the same clip already playing carries on untouched.
    void playMusic(const AudioClip& clip, float volume, double fadeInSeconds);
    /// Stops the music (a no-op when none plays).
    void stopMusic(double fadeOutSeconds);
    /// Pauses or resumes the music where it was (a no-op when that is how it already is).
    void setMusicPaused(bool paused);
    /// The app went to the background (true) or came back: nothing sounds meanwhile. Music the
    /// game paused stays paused on waking.
    void setSuspended(bool suspended);
    bool suspended() const { return suspended_; }
    bool musicPlaying() const { return !music_.empty(); }
    bool musicPaused() const { return musicPaused_; }
    /// Asset path of the music playing, empty when none.
    const std::string& musicClip() const { return music_; }
    float musicVolume() const { return musicVolume_; }
    /// Low memory: the backend frees the sounds it can decode again.
    void releaseUnused() {
        if (backend_) backend_->releaseUnused();
    }
    /// Every music change so far, oldest first (capped at kMaxLog).
    const std::vector<MusicChange>& musicChanges() const { return musicChanges_; }

    static constexpr size_t kMaxLog = 4096;

private:
    double now() const;
    void record(const char* action, double fade);

    std::unique_ptr<AudioBackend> backend_;
    TimeSource now_;
    std::vector<Play> plays_;
    std::string music_;
    float musicVolume_ = 0.0f;
    bool musicPaused_ = false;
    bool suspended_ = false;
    std::vector<MusicChange> musicChanges_;
};

}  // namespace engine
