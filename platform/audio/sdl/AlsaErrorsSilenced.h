#pragma once
/// While SDL looks for a sound device, ALSA's library prints its own errors on stderr (eight
/// lines on a machine without a sound card) before the game can say, once, that it plays
/// without sound. This scope routes those messages nowhere and restores ALSA's own handler
/// when it ends. It reaches the library SDL uses through dlopen, so nothing links against
/// ALSA and a system without it is left alone.

namespace engine {

class AlsaErrorsSilenced {
public:
    AlsaErrorsSilenced();
    ~AlsaErrorsSilenced();
    AlsaErrorsSilenced(const AlsaErrorsSilenced&) = delete;
    AlsaErrorsSilenced& operator=(const AlsaErrorsSilenced&) = delete;

    /// Whether ALSA was found and its messages are silenced.
    bool active() const { return setHandler_ != nullptr; }

private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    void* library_ = nullptr;
    SetHandler setHandler_ = nullptr;
};

}  // namespace engine
