/*
 * Rewrites arbitrary bytes as text a terminal can show without acting on it. The loop decodes one
 * UTF-8 sequence at a time, turns it into a piece (itself or an escape) and appends the piece only
 * if it fits the byte limit. Escaping the backslash too keeps escapes distinct from the same
 * characters in the input.
 */
#include "platform/io/PrintableText.h"

#include <cstdint>
#include <cstdio>

#include "platform/io/Utf8.h"

namespace engine {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

/// Code points a terminal may act on or that reorder the text around them.
bool needsEscape(uint32_t cp) {
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E ||
           cp == 0x200F || cp == 0x061C;
}

std::string escapeOf(uint32_t cp) {
    switch (cp) {
        case '\n':
            return "\\n";
        case '\t':
            return "\\t";
        case '\r':
            return "\\r";
        case '\\':
            return "\\\\";
        default:
            break;
    }
    char buf[12];
    if (cp < 0x80)
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
    else
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
    return buf;
}

}  // namespace

std::string printable(std::string_view text, size_t maxBytes) {
    std::string out;
    out.reserve(text.size() < maxBytes ? text.size() : maxBytes);
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t len = decodeUtf8(text, i, cp);
        std::string piece;
        if (len == 0) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[i]));
            piece = buf;
        } else if (cp == '\\' || needsEscape(cp)) {
            piece = escapeOf(cp);
        } else {
            piece.assign(text.substr(i, len));
        }
        // Cut before a piece that does not fit; an escape is never split.
        if (out.size() + piece.size() > maxBytes) {
            // The ellipsis comes on top of the limit: with maxBytes 5, "abc" then ESC (4 bytes
            // once escaped) returns "abc…", 6 bytes.
            out += kEllipsis;
            return out;
        }
        out += piece;
        // After a bad byte decoding resumes at the very next one, so valid text behind it
        // survives.
        i += len ? len : 1;
    }
    return out;
}

std::string inQuotes(std::string_view text, size_t maxBytes) {
    return "'" + printable(text, maxBytes) + "'";
}

}  // namespace engine
