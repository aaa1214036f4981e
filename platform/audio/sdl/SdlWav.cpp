/*
 * Turns the bytes of a WAV file into a clip in one pass: SDL parses them into its own buffer, then
 * the samples are copied into the clip and converted there. Whichever step fails leaves SDL's
 * message in `error` and returns null.
 */
#include "platform/audio/sdl/SdlWav.h"

#include <cstring>

#include <SDL.h>

namespace engine {

std::unique_ptr<PcmClip> decodeWav(const std::vector<uint8_t>& bytes, std::string& error) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!SDL_LoadWAV_RW(in, 1, &spec, &data, &length)) {
        error = SDL_GetError();
        return nullptr;
    }
    const std::unique_ptr<Uint8, void (*)(Uint8*)> wav(data, &SDL_FreeWAV);
    auto pcm = std::make_unique<PcmClip>();
    pcm->channels = spec.channels == 1 ? 1 : 2;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                          static_cast<Uint8>(pcm->channels), Mixer::kSampleRate) < 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // The conversion works in place, in a buffer room enough for its largest step.
    cvt.len = static_cast<int>(length);
    // The + 1 rounds an odd byte count up to a whole sample: 5 bytes with len_mult 1 give 6 / 2 =
    // 3 samples.
    pcm->samples.resize((size_t(length) * size_t(cvt.len_mult) + 1) / sizeof(int16_t));
    std::memcpy(pcm->samples.data(), data, length);
    cvt.buf = reinterpret_cast<Uint8*>(pcm->samples.data());
    if (SDL_ConvertAudio(&cvt) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // len_cvt is the byte count the conversion really produced.
    pcm->samples.resize(size_t(cvt.len_cvt) / sizeof(int16_t));
    pcm->samples.shrink_to_fit();
    return pcm;
}

}  // namespace engine
