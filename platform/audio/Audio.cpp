#include "platform/audio/Audio.h"

#include "platform/core/Engine.h"

namespace engine {

Audio::Audio(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
    plays_.reserve(kMaxLog);  // a play never allocates mid-run
}

void Audio::playClipAtPoint(const AudioClip& clip, Vec3 position, float volume) {
    ++total_;
    if (plays_.size() < kMaxLog) {
        const double t = Engine::hasCurrent() ? Engine::current().clock().time() : 0.0;
        plays_.push_back({clip.path, t, position, volume});
    }
    if (backend_) backend_->play(clip, position, volume);
}

}  // namespace engine
