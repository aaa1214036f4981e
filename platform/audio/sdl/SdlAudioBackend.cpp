/*
 * Feeds SDL's audio device from a Mixer and owns the sounds that mixer points at. A play request
 * finds its file in a cache, loading it on first use, and then changes the mixer under the
 * device's lock; SDL's audio thread meanwhile calls fill for each buffer. The mixer holds plain
 * pointers to cached sounds, so an entry may be erased only under the lock and once the mixer has
 * finished with it. A failed load is cached as null and stays quiet until releaseUnused drops it.
 */
#include "platform/audio/sdl/SdlAudioBackend.h"

#include <cstdio>
#include <type_traits>

#include <SDL.h>

#include "platform/audio/sdl/AlsaErrorsSilenced.h"
#include "platform/audio/sdl/SdlWav.h"

namespace engine {

// The header spells the device id as plain unsigned and does not include SDL; this stops the build
// if the two types ever differ.
static_assert(std::is_same_v<SDL_AudioDeviceID, unsigned>);

namespace {

void warnCannotPlay(const std::string& what, const std::string& why) {
    std::fprintf(stderr, "duohop: warning: cannot play %s: %s\n", what.c_str(), why.c_str());
}

}  // namespace

SdlAudioBackend::Locked::Locked(unsigned device) : device_(device) {
    SDL_LockAudioDevice(device_);
}

SdlAudioBackend::Locked::~Locked() {
    SDL_UnlockAudioDevice(device_);
}

SdlAudioBackend::SdlAudioBackend(std::shared_ptr<const AssetReader> assets)
    : assets_(std::move(assets)) {}

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(std::shared_ptr<const AssetReader> assets,
                                                       std::string& error) {
    // The one line about missing sound is ours (the caller's); the audio library keeps quiet.
    const AlsaErrorsSilenced quietAlsa;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    // Created before the device because the callback needs its address as userdata. It lives on
    // the heap, so the address stays the same when the pointer is returned.
    std::unique_ptr<SdlAudioBackend> backend(new SdlAudioBackend(std::move(assets)));
    SDL_AudioSpec want{};
    want.freq = Mixer::kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;  // a short buffer keeps effects in time with the taps that cause them
    want.callback = &SdlAudioBackend::fill;
    want.userdata = backend.get();
    // No changes allowed: where the card wants another format, SDL converts after our mixer.
    backend->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (backend->device_ == 0) {
        error = std::string("no audio device: ") + SDL_GetError();
        // device_ is still 0, so the destructor of backend returns early and the subsystem has to
        // be released here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; callbacks start from here, when device_ is already set.
    SDL_PauseAudioDevice(backend->device_, 0);
    return backend;
}

SdlAudioBackend::~SdlAudioBackend() {
    if (device_ == 0) return;
    // Closing comes before the members are destroyed, since the callback uses mixer_ and, through
    // it, the cached sounds.
    SDL_CloseAudioDevice(device_);  // the callback has run for the last time
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::fill(void* self, unsigned char* stream, int bytes) {
    auto* backend = static_cast<SdlAudioBackend*>(self);
    // Two 16-bit samples make a frame of 4 bytes, so a buffer of 2048 bytes is 512 frames. The
    // cast also picks the 16-bit overload of mix, which writes the whole buffer, silence included.
    backend->mixer_.mix(reinterpret_cast<int16_t*>(stream),
                        static_cast<size_t>(bytes) / (2 * sizeof(int16_t)));
}

const PcmClip* SdlAudioBackend::clip(const AudioClip& clip) {
    auto it = clips_.find(clip.file);
    if (it != clips_.end()) return it->second.get();
    std::unique_ptr<PcmClip> pcm;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!assets_ || !assets_->read(clip.file, bytes, error))
        warnCannotPlay(clip.file, assets_ ? error : "no assets");
    else if (!(pcm = decodeWav(bytes, error)))
        warnCannotPlay(assets_->locate(clip.file), error);
    // The mixer keeps this pointer. The clip sits on the heap behind its unique_ptr, so later
    // inserts can rehash the map without moving it.
    return clips_.emplace(clip.file, std::move(pcm)).first->second.get();
}

VorbisStream* SdlAudioBackend::track(const AudioClip& clip) {
    auto it = tracks_.find(clip.file);
    if (it != tracks_.end()) return it->second.get();
    std::unique_ptr<VorbisStream> stream;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!assets_ || !assets_->read(clip.file, bytes, error)) {
        warnCannotPlay(clip.file, assets_ ? error : "no assets");
    } else if (!(stream = VorbisStream::open(std::move(bytes), error))) {
        warnCannotPlay(assets_->locate(clip.file), error);
    } else if (stream->sampleRate() != Mixer::kSampleRate) {
        // Resampling the music as it streams would cost the callback; the game's is 44100 Hz.
        warnCannotPlay(assets_->locate(clip.file),
                       std::to_string(stream->sampleRate()) + " Hz, and the music plays at " +
                           std::to_string(Mixer::kSampleRate) + " Hz only");
        // Dropped so that null is cached, and playMusic treats the file like one that did not
        // decode.
        stream.reset();
    }
    return tracks_.emplace(clip.file, std::move(stream)).first->second.get();
}

void SdlAudioBackend::play(const AudioClip& clip, Vec3, float volume) {
    // Loading happens before the lock is taken, so a slow first read does not hold up the
    // callback. The callback never touches the maps, so they need no lock here.
    const PcmClip* pcm = this->clip(clip);
    if (!pcm) return;
    Locked lock(device_);
    mixer_.play(pcm, volume);
}

void SdlAudioBackend::playMusic(const AudioClip& clip, float volume, double fadeIn) {
    VorbisStream* music = track(clip);
    // Returning here leaves whatever music was playing untouched.
    if (!music) return;
    Locked lock(device_);
    mixer_.playMusic(music, volume, fadeIn);
}

void SdlAudioBackend::stopMusic(double fadeOut) {
    Locked lock(device_);
    mixer_.stopMusic(fadeOut);
}

void SdlAudioBackend::pauseMusic(bool paused) {
    Locked lock(device_);
    mixer_.pauseMusic(paused);
}

void SdlAudioBackend::pauseEffects(bool paused) {
    Locked lock(device_);
    mixer_.pauseEffects(paused);
}

void SdlAudioBackend::releaseUnused() {
    // Held through both sweeps, because the callback changes the state that sounding and
    // playingMusic read.
    Locked lock(device_);
    for (auto it = clips_.begin(); it != clips_.end();) {
        // A held voice still counts as sounding. Null entries are erased, so a failed file is
        // tried again on its next play.
        if (it->second && mixer_.sounding(it->second.get()))
            ++it;
        else
            it = clips_.erase(it);
    }
    // The music playing may be paused and resume later: only the others go.
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        // Without the null test, a failed track would equal the null from playingMusic when no
        // music plays, and would stay cached. A track that is fading out still counts as playing.
        if (it->second && it->second.get() == mixer_.playingMusic())
            ++it;
        else
            it = tracks_.erase(it);
    }
}

// Failed loads stay in the maps as null and are not counted.
size_t SdlAudioBackend::decodedCount() const {
    size_t n = 0;
    for (const auto& [file, pcm] : clips_) n += pcm != nullptr;
    for (const auto& [file, stream] : tracks_) n += stream != nullptr;
    return n;
}

}  // namespace engine
