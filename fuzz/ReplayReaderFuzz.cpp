// Replay files from anywhere: the reader either accepts a replay whose every value is in range
// and that reads back the same once written again, or names the fault in one printable line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/app/Replay.h"

namespace {

void check(std::string_view bytes) {
    const engine::ReplayReadResult r = engine::decodeReplay(bytes);
    if (!r.ok) {
        if (r.error.empty() || r.error.find('\n') != std::string::npos) std::abort();
        fuzzsupport::requirePrintable(r.error, 300);
        return;
    }
    // Everything read is in range, so every frame's step and event can be used as read.
    for (uint32_t k = 0; k < r.replay.frameCount(); ++k) {
        const double s = r.replay.frameSeconds(k);
        if (!(s >= 0.0 && s <= 1.0)) std::abort();
    }
    uint32_t previous = 0;
    for (const engine::ReplayEvent& e : r.replay.events) {
        if (e.frame < previous || e.frame >= r.replay.frameCount()) std::abort();
        previous = e.frame;
    }
    const engine::ReplayReadResult again = engine::decodeReplay(engine::encodeReplay(r.replay));
    if (!again.ok || !(again.replay == r.replay)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(bytes);
    // The same bytes with the header's length and checksum made to fit: the body's reader is
    // what a fuzzer would otherwise hardly reach past the checksum.
    if (size < 16 || size > engine::kMaxReplayBytes) return 0;
    std::string fixed(bytes);
    const std::string_view body = bytes.substr(16);
    const uint32_t length = static_cast<uint32_t>(body.size()), crc = engine::crc32(body);
    std::memcpy(fixed.data() + 8, &length, 4);
    std::memcpy(fixed.data() + 12, &crc, 4);
    check(fixed);
    return 0;
}
