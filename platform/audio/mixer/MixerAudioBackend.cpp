/*
 * Plays effects and music through SDL2_mixer, whose device, channels and music slot are global to
 * the process. play and playMusic look the file up in a cache, load it on the first request, and
 * hand the result to the library. A failed load is cached too, with a null sound, so it warns once
 * and later requests return quietly. releaseUnused drops entries that are not in use, and a later
 * request reads them again. The device is opened by open before an instance exists and closed by
 * the destructor.
 */
#include "platform/audio/mixer/MixerAudioBackend.h"

#include <algorithm>
#include <cstdio>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/mixer/AlsaErrorsSilenced.h"

namespace engine {

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::open(
    std::shared_ptr<const AssetReader> assets, std::string& error) {
    // The one line about missing sound is ours (the caller's); the audio library keeps quiet.
    const AlsaErrorsSilenced quietAlsa;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    // A short buffer keeps effects in time with the taps that cause them.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 512) != 0) {
        error = std::string("no audio device: ") + Mix_GetError();
        // No instance exists yet whose destructor would balance the SDL_InitSubSystem above.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // releaseUnused scans channels 0 to kChannels - 1, so the number allocated must match.
    Mix_AllocateChannels(kChannels);
    Mix_Init(MIX_INIT_OGG);
    return std::unique_ptr<MixerAudioBackend>(new MixerAudioBackend(std::move(assets)));
}

MixerAudioBackend::~MixerAudioBackend() {
    // Halted first because Mix_FreeMusic would wait for a running fade-out. The tracks' bytes go
    // with the members after this body, once nothing streams from them.
    Mix_HaltMusic();
    for (auto& [file, t] : music_)
        if (t->music) Mix_FreeMusic(t->music);
    Mix_HaltChannel(-1);
    for (auto& [file, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {

void warnCannotPlay(const std::string& what, const std::string& why) {
    std::fprintf(stderr, "duohop: warning: cannot play %s: %s\n", what.c_str(), why.c_str());
}

}  // namespace

// Keyed by file, so clips naming the same file share one chunk. The pointer holds until
// releaseUnused or the destructor frees it.
Mix_Chunk* MixerAudioBackend::chunk(const AudioClip& clip) {
    auto it = chunks_.find(clip.file);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!assets_ || !assets_->read(clip.file, bytes, error)) {
        warnCannotPlay(clip.file, assets_ ? error : "no assets");
    } else {
        // The chunk keeps decoded samples of its own; the file's bytes can go.
        c = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        if (!c) warnCannotPlay(assets_->locate(clip.file), Mix_GetError());
    }
    chunks_.emplace(clip.file, c);
    return c;
}

MixerAudioBackend::Track& MixerAudioBackend::track(const AudioClip& clip) {
    // A new key gives an empty pointer, filled below; a Track whose music stays null stands for a
    // failed load.
    std::unique_ptr<Track>& t = music_[clip.file];
    if (t) return *t;
    t = std::make_unique<Track>();
    std::string error;
    if (!assets_ || !assets_->read(clip.file, t->bytes, error)) {
        warnCannotPlay(clip.file, assets_ ? error : "no assets");
    } else {
        // The final 1 lets the library close the RWops, but the bytes under it stay with the Track
        // and must not change while the music exists.
        t->music = Mix_LoadMUS_RW(
            SDL_RWFromConstMem(t->bytes.data(), static_cast<int>(t->bytes.size())), 1);
        if (!t->music) warnCannotPlay(assets_->locate(clip.file), Mix_GetError());
    }
    return *t;
}

void MixerAudioBackend::play(const AudioClip& clip, Vec3, float volume) {
    Mix_Chunk* c = chunk(clip);
    if (!c) return;
    // -1 takes the first free channel, and 0 loops means the clip sounds once.
    int channel = Mix_PlayChannel(-1, c, 0);
    if (channel < 0) {
        // Every voice busy: the oldest gives way.
        int oldest = Mix_GroupOldest(-1);
        // With no channel sounding, the failure was not for want of a free one, so the play is
        // dropped.
        if (oldest < 0) return;
        Mix_HaltChannel(oldest);
        channel = Mix_PlayChannel(oldest, c, 0);
        if (channel < 0) return;
    }
    // The volume belongs to the channel and outlasts a clip, so it is set on every play; 0.5
    // becomes 64 of 128.
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace engine

namespace engine {

namespace {

// Rounds to the nearest millisecond, at most 60000. 0.25 gives 250, and 0.0004 gives 0, which
// stopMusic takes as a cut.
int millis(double seconds) {
    return static_cast<int>(std::clamp(seconds, 0.0, 60.0) * 1000.0 + 0.5);
}

}  // namespace

void MixerAudioBackend::playMusic(const AudioClip& clip, float volume, double fadeIn) {
    Track& t = track(clip);
    // A track that did not load leaves the music now playing as it is.
    if (!t.music) return;
    // A fade-out still running would make the fade-in wait for it: cut it short instead.
    Mix_HaltMusic();
    currentMusic_ = clip.file;
    Mix_VolumeMusic(static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (Mix_FadeInMusic(t.music, -1, millis(fadeIn)) != 0)
        warnCannotPlay(assets_->locate(clip.file), Mix_GetError());
}

void MixerAudioBackend::stopMusic(double fadeOut) {
    // The fade starts inside this condition, and only if the first two tests fail. A result of 0
    // means no fade began, so the music is halted.
    if (millis(fadeOut) == 0 || Mix_PausedMusic() || Mix_FadeOutMusic(millis(fadeOut)) == 0)
        Mix_HaltMusic();
}

void MixerAudioBackend::pauseMusic(bool paused) {
    if (paused)
        Mix_PauseMusic();
    else
        Mix_ResumeMusic();
}

void MixerAudioBackend::pauseEffects(bool paused) {
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

void MixerAudioBackend::releaseUnused() {
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        bool sounding = false;
        // Mix_GetChunk still names a channel's last chunk after it ends, hence the Mix_Playing
        // test, which also counts paused channels.
        for (int ch = 0; ch < kChannels && !sounding; ++ch)
            sounding = it->second && Mix_Playing(ch) && Mix_GetChunk(ch) == it->second;
        if (sounding) {
            ++it;
            continue;
        }
        // Null entries are erased as well, so a file that failed is tried again, and may warn
        // again, on its next play.
        if (it->second) Mix_FreeChunk(it->second);
        it = chunks_.erase(it);
    }
    // The current track may be paused and resume later: only the others go.
    for (auto it = music_.begin(); it != music_.end();) {
        if (it->first == currentMusic_ && (Mix_PlayingMusic() || Mix_PausedMusic())) {
            ++it;
            continue;
        }
        // The music must go before its Track, since erasing the entry frees the bytes it streams
        // from.
        if (it->second->music) Mix_FreeMusic(it->second->music);
        it = music_.erase(it);
    }
}

size_t MixerAudioBackend::decodedCount() const {
    size_t n = 0;
    for (const auto& [file, c] : chunks_) n += c != nullptr;
    for (const auto& [file, t] : music_) n += t->music != nullptr;
    return n;
}

}  // namespace engine
