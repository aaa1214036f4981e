// Scripts from anywhere: the parser either accepts events in time order or names one bad
// line in a message that is safe to print.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::ScriptParseResult r = engine::parseScript(text, "fuzz.txt");
    if (!r.ok) {
        if (r.line <= 0 || !r.script.events.empty()) std::abort();
        fuzzsupport::requirePrintable(r.message(), 600);
        return 0;
    }
    double previous = 0.0;
    for (const engine::ScriptEvent& e : r.script.events) {
        if (!(e.time >= previous) || e.time > 1e7) std::abort();
        previous = e.time;
    }
    return 0;
}
