#pragma once
/// One-shot sound effects. The game asks for a clip to be played once at a point; the backend
/// (SDL2_mixer in the window, nothing headless) makes it sound. Every play is also recorded
/// with its game time and position, so headless runs and tests can see what would be heard.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Types.h"

namespace engine {

/// A sound clip asset. `file` is the path on disk; the asset store fills both.
struct AudioClip {
    std::string path;  ///< asset path, e.g. "Audio/fall"
    std::string file;  ///< file on disk
    float seconds = 0.0f;
};

/// What actually makes sound. Implementations must return at once (fire and forget).
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(const AudioClip& clip, Vec3 position, float volume) = 0;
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

    /// Game seconds now, for the play log; the engine hands its scaled clock.
    using TimeSource = std::function<double()>;

    explicit Audio(std::unique_ptr<AudioBackend> backend = std::make_unique<NullAudioBackend>(),
                   TimeSource now = {});
    /// Plays `clip` once at `position`; overlapping plays are allowed.
    void playClipAtPoint(const AudioClip& clip, Vec3 position, float volume = 1.0f);
    /// Every play so far, oldest first; plays beyond the first kMaxLog are not logged.
    const std::vector<Play>& plays() const { return plays_; }
    void setBackend(std::unique_ptr<AudioBackend> backend) { backend_ = std::move(backend); }

    static constexpr size_t kMaxLog = 4096;

private:
    std::unique_ptr<AudioBackend> backend_;
    TimeSource now_;
    std::vector<Play> plays_;
};

}  // namespace engine
