#include "platform/assets/sdl/SdlAssetReader.h"

#include <SDL.h>

#include <algorithm>

#include "platform/io/SafePath.h"

namespace engine {

namespace {

// A folder opens on some systems and reports a nonsense size; no asset is this large.
constexpr Sint64 kMaxBytes = Sint64(1) << 30;

/// Opens `file` and measures it; null with `error` set.
SDL_RWops* openSized(const std::string& file, Sint64& size, std::string& error) {
#if !defined(__ANDROID__)
    // The path rule: SDL would open a FIFO and block until a writer came (a --font FIFO hung
    // the window). A name SDL resolves in the APK is no path here.
    bool missing = false;
    if (std::string why; !checkReadableFile(file, why, &missing) && !missing) {
        error = "cannot open " + file + ": " + why;
        return nullptr;
    }
#endif
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) {
        // SDL's message may only repeat the name ("Couldn't open <file>").
        const std::string why = SDL_GetError();
        error = "cannot open " + file;
        if (why.find(file) == std::string::npos) error += ": " + why;
        return nullptr;
    }
    size = SDL_RWsize(rw);
    if (size < 0 || size > kMaxBytes) {
        error = "cannot read " + file + ": " + (size < 0 ? SDL_GetError() : "not a file");
        SDL_RWclose(rw);
        return nullptr;
    }
    return rw;
}

}  // namespace

bool SdlAssetReader::size(const std::string& name, uint64_t& bytes, std::string& error) const {
    Sint64 size = 0;
    SDL_RWops* rw = openSized(locate(name), size, error);
    if (!rw) return false;
    SDL_RWclose(rw);
    bytes = static_cast<uint64_t>(size);
    return true;
}

bool SdlAssetReader::read(const std::string& name, std::vector<uint8_t>& bytes, std::string& error,
                          size_t maxBytes, uint64_t offset) const {
    const std::string file = locate(name);
    Sint64 size = 0;
    SDL_RWops* rw = openSized(file, size, error);
    if (!rw) return false;
    const uint64_t total = static_cast<uint64_t>(size);
    // Same clamping as for plain files: an offset past the end gives an empty, successful read.
    const uint64_t left = offset < total ? total - offset : 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, maxBytes));
    bytes.resize(n);
    // The seek is skipped when nothing will be read, so an offset past the end is not passed to
    // SDL.
    if (n && SDL_RWseek(rw, static_cast<Sint64>(offset), RW_SEEK_SET) < 0) {
        error = "cannot read " + file + ": " + SDL_GetError();
        SDL_RWclose(rw);
        return false;
    }
    size_t got = 0;
    while (got < n) {
        // One read may return fewer bytes than asked, so the loop continues from where it stopped.
        // Zero means the end or an error, and the check below turns a short total into a failure.
        const size_t step = SDL_RWread(rw, bytes.data() + got, 1, n - got);
        if (step == 0) break;
        got += step;
    }
    SDL_RWclose(rw);
    if (got != n) {
        error = "cannot read " + file + ": it ended early";
        return false;
    }
    return true;
}

}  // namespace engine
