#include "platform/audio/mixer/MixerAudioBackend.h"

#include <algorithm>
#include <cstdio>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/mixer/AlsaErrorsSilenced.h"

namespace engine {

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::open(std::string& error) {
    // The one line about missing sound is ours (the caller's); the audio library keeps quiet.
    const AlsaErrorsSilenced quietAlsa;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    // A short buffer keeps effects in time with the taps that cause them.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 512) != 0) {
        error = std::string("no audio device: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    Mix_Init(MIX_INIT_OGG);
    return std::unique_ptr<MixerAudioBackend>(new MixerAudioBackend());
}

MixerAudioBackend::~MixerAudioBackend() {
    Mix_HaltMusic();
    for (auto& [file, m] : music_)
        if (m) Mix_FreeMusic(m);
    Mix_HaltChannel(-1);
    for (auto& [file, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudioBackend::chunk(const AudioClip& clip) {
    auto it = chunks_.find(clip.file);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(clip.file.c_str());
    if (!c)
        std::fprintf(stderr, "duohop: warning: cannot play %s: %s\n", clip.file.c_str(),
                     Mix_GetError());
    chunks_.emplace(clip.file, c);
    return c;
}

void MixerAudioBackend::play(const AudioClip& clip, Vec3, float volume) {
    Mix_Chunk* c = chunk(clip);
    if (!c) return;
    int channel = Mix_PlayChannel(-1, c, 0);
    if (channel < 0) {
        // Every voice busy: the oldest gives way.
        int oldest = Mix_GroupOldest(-1);
        if (oldest < 0) return;
        Mix_HaltChannel(oldest);
        channel = Mix_PlayChannel(oldest, c, 0);
        if (channel < 0) return;
    }
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace engine

namespace engine {

namespace {

int millis(double seconds) {
    return static_cast<int>(std::clamp(seconds, 0.0, 60.0) * 1000.0 + 0.5);
}

}  // namespace

void MixerAudioBackend::playMusic(const AudioClip& clip, float volume, double fadeIn) {
    auto it = music_.find(clip.file);
    if (it == music_.end()) {
        Mix_Music* m = Mix_LoadMUS(clip.file.c_str());
        if (!m)
            std::fprintf(stderr, "duohop: warning: cannot play %s: %s\n", clip.file.c_str(),
                         Mix_GetError());
        it = music_.emplace(clip.file, m).first;
    }
    if (!it->second) return;
    // A fade-out still running would make the fade-in wait for it: cut it short instead.
    Mix_HaltMusic();
    Mix_VolumeMusic(static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (Mix_FadeInMusic(it->second, -1, millis(fadeIn)) != 0)
        std::fprintf(stderr, "duohop: warning: cannot play %s: %s\n", clip.file.c_str(),
                     Mix_GetError());
}

void MixerAudioBackend::stopMusic(double fadeOut) {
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

}  // namespace engine
