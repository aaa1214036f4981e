// What a client sends the score server, from anywhere: display names, base64 fields, request
// bodies, the verifiers' answers and submitted replays up to the point where the game would
// run them. Each either yields a value or one line saying why not; none may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "server/api/DisplayName.h"
#include "server/api/Identity.h"
#include "server/verify/RunVerifier.h"
#include "server/verify/VerifierPool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    server::NameCheck name = server::normaliseDisplayName(in);
    if (name.name) {
        // An accepted name is stable and holds nothing that was refused.
        server::NameCheck again = server::normaliseDisplayName(*name.name);
        if (!again.name || *again.name != *name.name) std::abort();
    } else if (name.error.empty() || name.error.find('\n') != std::string::npos) {
        std::abort();
    }
    if (auto bytes = server::fromBase64(in)) {
        if (server::toBase64(*bytes) != in) std::abort();
    }
    server::Verdict v = server::verdictFromJson(in);
    if (v.kind != server::Verdict::Kind::Malformed && v.kind != server::Verdict::Kind::Accepted &&
        v.kind != server::Verdict::Kind::WrongRules && v.kind != server::Verdict::Kind::Mismatch)
        std::abort();
    // No assets: a replay that passes every check stops where the game would be built.
    server::Verdict checked = server::verifyReplay(in, 1798848000, "/nonexistent/duohop-assets");
    if (checked.kind == server::Verdict::Kind::Accepted) std::abort();
    if (checked.error.empty() || checked.error.find('\n') != std::string::npos) std::abort();
    return 0;
}
