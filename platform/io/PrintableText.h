#pragma once
/// Text from outside (script words, option values, paths, file contents) made safe to put in
/// a message for a terminal: control bytes and invalid UTF-8 are escaped, so input can neither
/// clear the screen nor retitle the window, and the result is cut to a readable length.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// Longest escaped text `printable` returns by default, in bytes (the ellipsis aside).
constexpr size_t kPrintableMaxBytes = 200;

/// `text` with C0 and C1 control characters, DEL, the bidirectional overrides, invalid UTF-8
/// and the backslash escaped (`\n`, `\t`, `\r`, `\\`, `\x1b`, `\u202e`), and cut at a
/// character boundary with "…" once the escaped text passes `maxBytes`. Printable UTF-8
/// (accents, CJK, emoji) passes unchanged.
std::string printable(std::string_view text, size_t maxBytes = kPrintableMaxBytes);

/// `printable` in single quotes: the form messages use for a word from the input.
std::string inQuotes(std::string_view text, size_t maxBytes = kPrintableMaxBytes);

}  // namespace engine
