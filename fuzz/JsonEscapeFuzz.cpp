// Any bytes as a dump's string (a UI text, a key): the dump's text never throws, holds no raw
// control bytes, parses back, and gives back the input itself when it is UTF-8 (stray bytes
// become U+FFFD, so only then may it differ).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/app/Json.h"
#include "platform/io/PrintableText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::Json doc = engine::Json::object();
    doc["texts"][text] = text;
    doc["list"] = engine::Json::array({text});
    std::string dumped;
    try {
        dumped = engine::jsonText(doc, true);
    } catch (...) {
        std::abort();
    }
    for (unsigned char c : dumped)
        if (c < 0x20 && c != '\n') std::abort();
    engine::Json back;
    try {
        back = engine::Json::parse(dumped);
    } catch (...) {
        std::abort();
    }
    if (!back.is_object() || back.size() != 2 || back["texts"].size() != 1) std::abort();
    // printable() escapes every invalid byte as \xNN and nothing else for plain UTF-8 text
    // without controls, so it tells valid UTF-8 apart without a second decoder.
    bool utf8 = true;
    for (size_t i = 0; i < size && utf8; ++i)
        utf8 = data[i] >= 0x20 && data[i] != 0x7f && data[i] != '\\';
    if (utf8 && engine::printable(text, size * 8 + 8) == text) {
        if (back["texts"][text] != text || back["list"][0] != text) std::abort();
    }
    return 0;
}
