#pragma once
/// A backend whose device opens on a thread of its own, so the first frame does not wait for it:
/// opening a sound device can take a tenth of a second or more (a sound server that does not
/// answer, ALSA's hot-plug thread shutting down after a failed open). Until the device is
/// ready, every call is kept in order; the opener thread then plays them into the device, so
/// the music started at launch and the effects of the first moments are heard, late, rather
/// than lost. After that each call goes straight to the device, with no lock.
///
/// Calls come from one thread (the game's); the device is handed over under a lock, and only
/// one thread at a time ever calls it. Destruction waits for an opening under way.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"

namespace engine {

class DeferredAudioBackend final : public AudioBackend {
public:
    /// Makes the device (null when there is none: the calls kept are dropped, as are later
    /// ones). Runs on the opener thread; it says why itself when it fails.
    using Opener = std::function<std::unique_ptr<AudioBackend>()>;
    /// Called on the opener thread once opening is over, device or not (start-up reports).
    using Settled = std::function<void(bool opened)>;

    /// Effect plays kept at most while opening; the oldest give way. Replayed at once, only the
    /// newest would find a voice in the mixer anyway.
    static constexpr size_t kMaxKeptEffects = 64;

    explicit DeferredAudioBackend(Opener open, Settled settled = {});
    ~DeferredAudioBackend() override;
    DeferredAudioBackend(const DeferredAudioBackend&) = delete;
    DeferredAudioBackend& operator=(const DeferredAudioBackend&) = delete;

    /// Starts opening the device; later calls do nothing.
    void startOpening();
    /// Blocks until an opening under way is over; starts none.
    void waitForOpening();
    /// The device once opening is over, else null (also when it failed).
    AudioBackend* device() const;

    void play(const AudioClip& clip, Vec3 position, float volume) override;
    void playMusic(const AudioClip& clip, float volume, double fadeIn) override;
    void stopMusic(double fadeOut) override;
    void pauseMusic(bool paused) override;
    void pauseEffects(bool paused) override;
    void releaseUnused() override;

private:
    struct Call {
        enum class Kind { Play, PlayMusic, StopMusic, PauseMusic, PauseEffects } kind;
        AudioClip clip;
        Vec3 position{0.0f};
        float volume = 0.0f;
        double seconds = 0.0;
        bool flag = false;
    };

    void open();
    /// Keeps the call `make` makes while opening (true); false once open: send it to device_.
    template <class Make>
    bool kept(Make&& make);
    static void replay(AudioBackend& device, const Call& call);

    Opener opener_;
    Settled settled_;
    mutable std::mutex mutex_;
    std::vector<Call> kept_;                // under mutex_, until open_
    std::unique_ptr<AudioBackend> device_;  // set under mutex_ before open_
    std::atomic<bool> open_{false};         // opening is over: device_ no longer changes
    std::thread thread_;
    bool started_ = false;
};

}  // namespace engine
