#pragma once
/// stb_vorbis's declarations, configured as its one compiled copy (StbVorbis.cpp) is: reading
/// from memory only, float output only, at most the two channels the mixer plays. The asset
/// store times the music with it; the mixer's stream (platform/audio/mix/) decodes with it.

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_NO_INTEGER_CONVERSION
#define STB_VORBIS_MAX_CHANNELS 2
#ifndef DUOHOP_STB_VORBIS_IMPLEMENTATION
#define STB_VORBIS_HEADER_ONLY
#endif
#include <stb_vorbis.h>
