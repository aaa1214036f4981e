#include "platform/audio/Audio.h"

namespace engine {

Audio::Audio(std::unique_ptr<AudioBackend> backend, TimeSource now)
    : backend_(std::move(backend)), now_(std::move(now)) {
    plays_.reserve(kMaxLog);  // a play never allocates mid-run
}

void Audio::playClipAtPoint(const AudioClip& clip, Vec3 position, float volume) {
    if (plays_.size() < kMaxLog) {
        const double t = now_ ? now_() : 0.0;
        plays_.push_back({clip.path, t, position, volume});
    }
    if (backend_) backend_->play(clip, position, volume);
}

}  // namespace engine
