#pragma once
/// std::bit_cast for the libraries that lack it (emscripten 3.1.6's libc++): the bits of a
/// value of one type read as another of the same size.

#include <cstring>
#include <type_traits>

namespace engine {

template <class To, class From>
To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> &&
                  std::is_trivially_copyable_v<To>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace engine
