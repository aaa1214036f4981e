#pragma once
/// Integer sums that stop at the type's limits instead of overflowing. Balances, scores, times
/// and clock ticks can be reached by stored values, scripts and a clock set anywhere; at the
/// limit they stay there, which every caller treats as "as far as it goes".

#include <limits>
#include <type_traits>

namespace engine {

template <class T>
constexpr T saturatingAdd(T a, T b) {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
    T sum{};
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <class T>
constexpr T saturatingSub(T a, T b) {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
    T difference{};
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

}  // namespace engine
