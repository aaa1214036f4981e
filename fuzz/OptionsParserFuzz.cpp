// Command lines from anywhere: arguments are the input split at NUL bytes. A line is either
// accepted or refused with a message that is safe to print; nothing is opened.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/app/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    const engine::OptionsResult r = engine::parseOptions(args);
    if (!r.ok) {
        fuzzsupport::requirePrintable(r.error, 600);
        return 0;
    }
    const engine::Options& o = r.options;
    if (!(o.dt > 0.0 && o.dt <= 1.0)) std::abort();
    if (o.seconds && o.frames) std::abort();
    (void)o.runFrames();
    engine::usage("duohop", o);
    return 0;
}
