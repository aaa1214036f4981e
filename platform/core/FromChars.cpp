#include "platform/core/FromChars.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace engine {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAlnum(char c) {
    return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'z');
}

/// Length of `word` at `p` (case-insensitive), 0 when it is not there.
size_t matchWord(const char* p, const char* last, const char* word) {
    size_t n = 0;
    for (; word[n] != '\0'; ++n)
        if (p + n == last || lower(p[n]) != word[n]) return 0;
    return n;
}

/// End of the longest prefix in from_chars's general format, or `first` when there is none.
/// strtod alone would also take spaces, '+', hex and the locale's decimal point.
const char* scanNumber(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (size_t n = matchWord(p, last, "infinity"); n) return p + n;
    if (size_t n = matchWord(p, last, "inf"); n) return p + n;
    if (size_t n = matchWord(p, last, "nan"); n) {
        p += n;
        const char* q = p;
        if (q != last && *q == '(') {
            ++q;
            while (q != last && (isAlnum(*q) || *q == '_')) ++q;
            if (q != last && *q == ')') return q + 1;
        }
        return p;
    }
    const char* digits = p;
    while (p != last && isDigit(*p)) ++p;
    bool any = p != digits;
    if (p != last && *p == '.') {
        const char* frac = ++p;
        while (p != last && isDigit(*p)) ++p;
        any = any || p != frac;
    }
    if (!any) return first;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        const char* exp = q;
        while (q != last && isDigit(*q)) ++q;
        if (q != exp) p = q;
    }
    return p;
}

template <class T>
std::from_chars_result parse(const char* first, const char* last, T& value) {
    const char* end = scanNumber(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    const std::string text(first, end);  // strtod needs a terminated string
    char* stop = nullptr;
    errno = 0;
    T parsed;
    if constexpr (sizeof(T) == sizeof(float))
        parsed = std::strtof(text.c_str(), &stop);
    else
        parsed = std::strtod(text.c_str(), &stop);
    if (stop != text.c_str() + text.size()) return {first, std::errc::invalid_argument};
    // Overflow, or an underflow all the way to zero: out of range, as from_chars reports it.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) {
        return {end, std::errc::result_out_of_range};
    }
    value = parsed;
    return {end, std::errc()};
}

}  // namespace

std::from_chars_result fromCharsPortable(const char* first, const char* last, double& value) {
    return parse(first, last, value);
}

std::from_chars_result fromCharsPortable(const char* first, const char* last, float& value) {
    return parse(first, last, value);
}

}  // namespace engine
