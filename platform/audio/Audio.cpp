/*
 * Keeps the wanted music state and a bounded log, and forwards calls to the backend if there is
 * one. Suspension is tracked apart from the music pause, so neither overrides the other.
 */
#include "platform/audio/Audio.h"

namespace engine {

Audio::Audio(std::unique_ptr<AudioBackend> backend, TimeSource now)
    : backend_(std::move(backend)), now_(std::move(now)) {
    plays_.reserve(kMaxLog);  // a play never allocates mid-run
}

double Audio::now() const {
    return now_ ? now_() : 0.0;
}

void Audio::playClipAtPoint(const AudioClip& clip, Vec3 position, float volume) {
    // Plays are logged even when suspended or without a backend. A full log stops growing, but
    // sounds still play.
    if (plays_.size() < kMaxLog) plays_.push_back({clip.path, now(), position, volume});
    if (backend_ && !suspended_) backend_->play(clip, position, volume);
}

void Audio::record(const char* action, double fade) {
    if (musicChanges_.size() < kMaxLog)
        musicChanges_.push_back({action, music_, now(), musicVolume_, fade});
}

void Audio::playMusic(const AudioClip& clip, float volume, double fadeInSeconds) {
    // Asking for the current track again does nothing, even with another volume.
    if (music_ == clip.path) return;
    music_ = clip.path;
    musicVolume_ = volume;
    musicPaused_ = false;
    record("play", fadeInSeconds);
    if (!backend_) return;
    backend_->playMusic(clip, volume, fadeInSeconds);
    // A track started while suspended is held until waking.
    if (suspended_) backend_->pauseMusic(true);
}

void Audio::stopMusic(double fadeOutSeconds) {
    if (music_.empty()) return;
    // Logged before the name is cleared, so the entry still names the track.
    record("stop", fadeOutSeconds);
    music_.clear();
    musicPaused_ = false;
    if (backend_) backend_->stopMusic(fadeOutSeconds);
}

void Audio::setMusicPaused(bool paused) {
    if (music_.empty() || paused == musicPaused_) return;
    musicPaused_ = paused;
    record(paused ? "pause" : "resume", 0.0);
    if (backend_ && !suspended_) backend_->pauseMusic(paused);
}

void Audio::setSuspended(bool suspended) {
    if (suspended == suspended_) return;
    suspended_ = suspended;
    record(suspended ? "suspend" : "wake", 0.0);
    if (!backend_) return;
    backend_->pauseEffects(suspended);
    // Music paused on its own stays paused after waking.
    if (!music_.empty() && !musicPaused_) backend_->pauseMusic(suspended);
}

}  // namespace engine
