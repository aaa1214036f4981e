#pragma once
/// Strict UTF-8 decoding, shared by whatever reads text from outside (messages, drawn text).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

/// Length of the valid UTF-8 sequence at `s[i]` (i < s.size()) and its code point in `cp`;
/// 0 when the bytes there are not UTF-8 (a stray continuation byte, a truncated sequence, an
/// overlong form, a surrogate or a value past U+10FFFF).
size_t decodeUtf8(std::string_view s, size_t i, uint32_t& cp);

}  // namespace engine
