/*
 * Turns a player's raw name into the form the boards show, or into one line saying why it is
 * refused. The name is decoded one code point at a time: white space is folded, and other
 * characters are checked against the refused ranges before their original bytes are copied. A
 * fallback name is worked out from the player's id alone.
 */
#include "server/api/DisplayName.h"

#include <cstdint>

#include "platform/io/Utf8.h"

namespace server {
namespace {

bool isSpace(uint32_t cp) {
    return cp == ' ' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

/// Characters that change how the text around them reads, or are not there at all.
const char* refusal(uint32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return "a control character";
    if (cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
        (cp >= 0x2066 && cp <= 0x2069))
        return "a bidirectional control";
    if ((cp >= 0x200B && cp <= 0x200D) || cp == 0x2060 || cp == 0xFEFF || cp == 0x00AD ||
        cp == 0x034F || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0000 && cp <= 0xE0FFF))
        return "an invisible character";
    if ((cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000) return "a private-use character";
    // The mask catches the last two code points of a plane: 0x1FFFF & 0xFFFE is 0xFFFE.
    if ((cp & 0xFFFE) == 0xFFFE || (cp >= 0xFDD0 && cp <= 0xFDEF)) return "a non-character";
    return nullptr;
}

}  // namespace

NameCheck normaliseDisplayName(std::string_view raw) {
    std::string out;
    size_t chars = 0;
    bool pendingSpace = false;
    for (size_t i = 0; i < raw.size();) {
        uint32_t cp = 0;
        size_t len = engine::decodeUtf8(raw, i, cp);
        if (len == 0) return {std::nullopt, "the name is not valid UTF-8"};
        // Tab is tested here because `refusal` would reject it as a control character, as it does
        // a newline. The space is held back until another character follows, so trailing ones are
        // never written.
        if (isSpace(cp) || cp == '\t') {
            pendingSpace = !out.empty();
        } else {
            if (const char* why = refusal(cp))
                return {std::nullopt, std::string("the name holds ") + why};
            if (pendingSpace) out.push_back(' '), ++chars, pendingSpace = false;
            out.append(raw.substr(i, len));
            ++chars;
        }
        // One step can add two characters, a held space and a letter, so the count may go from 20
        // to 22.
        if (chars > kMaxNameChars) break;
        i += len;
    }
    if (out.empty()) return {std::nullopt, "the name is empty"};
    if (chars > kMaxNameChars)
        return {std::nullopt,
                "the name is longer than " + std::to_string(kMaxNameChars) + " characters"};
    return {out, {}};
}

// Each hex digit is taken modulo 10, so an id starting 3fa09c gives "Player 350092"; different ids
// can share a name.
std::string defaultDisplayName(std::string_view playerId) {
    std::string digits;
    for (char c : playerId) {
        if (digits.size() == 6) break;
        unsigned v = (c >= '0' && c <= '9')   ? unsigned(c - '0')
                     : (c >= 'a' && c <= 'f') ? unsigned(c - 'a' + 10)
                                              : 0;
        digits.push_back(static_cast<char>('0' + v % 10));
    }
    return "Player " + digits;
}

}  // namespace server
