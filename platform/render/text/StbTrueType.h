#pragma once
/// stb_truetype, compiled static into the one file that includes this header (so it cannot
/// clash with another copy in a linked library). The single-header library is not
/// warning-clean under -Wextra; the warnings are silenced here only.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#pragma GCC diagnostic pop
