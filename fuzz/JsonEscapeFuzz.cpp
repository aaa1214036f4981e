// Any bytes as a dump's string (a UI text, a key): the escaped form is one JSON string token
// with no raw control bytes, and it reads back as the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/app/Json.h"
#include "platform/app/JsonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string escaped = engine::JsonWriter::escape(text);
    for (unsigned char c : escaped)
        if (c < 0x20) std::abort();
    testjson::Value v;
    try {
        v = testjson::Reader(escaped).document();
    } catch (const std::exception&) {
        std::abort();
    }
    if (v.kind != testjson::Value::Kind::String || v.string != text) std::abort();
    return 0;
}
