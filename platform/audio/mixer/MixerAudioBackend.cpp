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
    return std::unique_ptr<MixerAudioBackend>(new MixerAudioBackend());
}

MixerAudioBackend::~MixerAudioBackend() {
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
