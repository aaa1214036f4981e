// stb_vorbis's decoder, compiled here and nowhere else. GCC takes the page header that its
// seek by sample number reads for uninitialised; we never seek that way, and the warning is
// silenced for the library alone.
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define DUOHOP_STB_VORBIS_IMPLEMENTATION
#include "platform/assets/StbVorbis.h"
#pragma GCC diagnostic pop
