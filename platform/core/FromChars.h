#pragma once
/// Locale-independent parsing of floating-point numbers with std::from_chars's contract
/// (no leading '+' or space, no hex prefix, `ptr` past the last character read, the value left
/// alone on an error). Standard libraries without floating from_chars (libc++ 14, used by the
/// browser build) get an equivalent built on strtod.

#include <charconv>
#include <system_error>

namespace engine {

/// The portable form, built everywhere so that it is tested against the standard one.
std::from_chars_result fromCharsPortable(const char* first, const char* last, double& value);
std::from_chars_result fromCharsPortable(const char* first, const char* last, float& value);

template <class T>
std::from_chars_result fromChars(const char* first, const char* last, T& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::from_chars(first, last, value);
#else
    return fromCharsPortable(first, last, value);
#endif
}

}  // namespace engine
