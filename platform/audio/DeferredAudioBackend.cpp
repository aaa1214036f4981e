/*
 * Calls arriving before the sound device is ready are stored in a list, and the opener thread
 * plays them into the device once it exists. Each forwarding method offers its call to `kept`
 * first and touches `device_` only when that returns false. The switch happens once, under
 * `mutex_`: replay, emptying the list, setting `device_`, then raising `open_`. A call therefore
 * lands either in the list before the replay or on the device after it. Until `startOpening` runs,
 * calls are only kept.
 */
#include "platform/audio/DeferredAudioBackend.h"

#include <algorithm>
#include <system_error>

namespace engine {

DeferredAudioBackend::DeferredAudioBackend(Opener open, Settled settled)
    : opener_(std::move(open)), settled_(std::move(settled)) {}

DeferredAudioBackend::~DeferredAudioBackend() {
    // The opener thread uses this object's members, so it must end before they go; destroying a
    // thread that is still joinable would also terminate the program.
    if (thread_.joinable()) thread_.join();
}

void DeferredAudioBackend::startOpening() {
    if (started_) return;
    started_ = true;
    try {
        thread_ = std::thread([this] { open(); });
    } catch (const std::system_error&) {
        open();  // no threads here (a browser without them): open on this one
    }
}

void DeferredAudioBackend::waitForOpening() {
    if (thread_.joinable()) thread_.join();
}

AudioBackend* DeferredAudioBackend::device() const {
    // The acquire pairs with the release store in `open`: whoever sees true also sees the finished
    // `device_`.
    return open_.load(std::memory_order_acquire) ? device_.get() : nullptr;
}

void DeferredAudioBackend::open() {
    std::unique_ptr<AudioBackend> device;
    try {
        // Runs without the lock, so the game can go on adding calls while the device opens.
        if (opener_) device = opener_();
    } catch (...) {
        device.reset();  // no sound rather than no game
    }
    {
        // Held through the whole replay: a call made meanwhile waits in `kept`, then goes to the
        // device after the older ones.
        const std::lock_guard lock(mutex_);
        if (device)
            for (const Call& call : kept_) replay(*device, call);
        kept_.clear();
        kept_.shrink_to_fit();
        device_ = std::move(device);
        open_.store(true, std::memory_order_release);
    }
    if (settled_) settled_(device_ != nullptr);
}

void DeferredAudioBackend::replay(AudioBackend& device, const Call& call) {
    switch (call.kind) {
        case Call::Kind::Play:
            device.play(call.clip, call.position, call.volume);
            break;
        case Call::Kind::PlayMusic:
            device.playMusic(call.clip, call.volume, call.seconds);
            break;
        case Call::Kind::StopMusic:
            device.stopMusic(call.seconds);
            break;
        case Call::Kind::PauseMusic:
            device.pauseMusic(call.flag);
            break;
        case Call::Kind::PauseEffects:
            device.pauseEffects(call.flag);
            break;
    }
}

template <class Make>
bool DeferredAudioBackend::kept(Make&& make) {
    if (open_.load(std::memory_order_acquire)) return false;
    const std::lock_guard lock(mutex_);
    // `open_` may have turned true during the wait for the lock; a call pushed now would never be
    // replayed.
    if (open_.load(std::memory_order_relaxed)) return false;
    Call call = make();
    if (call.kind == Call::Kind::Play) {
        const auto effects = std::count_if(
            kept_.begin(), kept_.end(), [](const Call& c) { return c.kind == Call::Kind::Play; });
        // With 64 effects kept, a 65th removes the earliest one. Music and pause calls are not
        // counted or removed, since later state depends on them.
        if (static_cast<size_t>(effects) >= kMaxKeptEffects)
            kept_.erase(std::find_if(kept_.begin(), kept_.end(),
                                     [](const Call& c) { return c.kind == Call::Kind::Play; }));
    }
    kept_.push_back(std::move(call));
    return true;
}

void DeferredAudioBackend::play(const AudioClip& clip, Vec3 position, float volume) {
    if (kept([&] { return Call{Call::Kind::Play, clip, position, volume, 0.0, false}; })) return;
    if (device_) device_->play(clip, position, volume);
}

void DeferredAudioBackend::playMusic(const AudioClip& clip, float volume, double fadeIn) {
    if (kept([&] { return Call{Call::Kind::PlayMusic, clip, Vec3(0.0f), volume, fadeIn, false}; }))
        return;
    if (device_) device_->playMusic(clip, volume, fadeIn);
}

void DeferredAudioBackend::stopMusic(double fadeOut) {
    if (kept([&] { return Call{Call::Kind::StopMusic, {}, Vec3(0.0f), 0.0f, fadeOut, false}; }))
        return;
    if (device_) device_->stopMusic(fadeOut);
}

void DeferredAudioBackend::pauseMusic(bool paused) {
    if (kept([&] { return Call{Call::Kind::PauseMusic, {}, Vec3(0.0f), 0.0f, 0.0, paused}; }))
        return;
    if (device_) device_->pauseMusic(paused);
}

void DeferredAudioBackend::pauseEffects(bool paused) {
    if (kept([&] { return Call{Call::Kind::PauseEffects, {}, Vec3(0.0f), 0.0f, 0.0, paused}; }))
        return;
    if (device_) device_->pauseEffects(paused);
}

void DeferredAudioBackend::releaseUnused() {
    // While opening nothing is decoded yet: nothing to free.
    if (open_.load(std::memory_order_acquire) && device_) device_->releaseUnused();
}

}  // namespace engine
