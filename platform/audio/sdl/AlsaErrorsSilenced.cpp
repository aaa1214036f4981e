#include "platform/audio/sdl/AlsaErrorsSilenced.h"

#include <dlfcn.h>

namespace engine {

namespace {

[[maybe_unused]] void quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

AlsaErrorsSilenced::AlsaErrorsSilenced() {
#ifndef __EMSCRIPTEN__  // a browser has no ALSA, and dlopen would abort the page
    // The same soname SDL loads, so this is the one instance whose handler counts.
    library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library_) return;
    setHandler_ = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
    if (setHandler_) setHandler_(&quiet);
#endif
}

AlsaErrorsSilenced::~AlsaErrorsSilenced() {
    if (setHandler_) setHandler_(nullptr);  // null restores ALSA's default handler
    if (library_) dlclose(library_);
}

}  // namespace engine
