#pragma once
/// JSON of the state dumps and run reports, on nlohmann's library. Documents keep their keys in
/// insertion order, so a dump always reads in the same order.

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Types.h"

namespace engine {

using Json = nlohmann::ordered_json;

/// An empty object or array with room for `n` members or items: a dump fills thousands of
/// small containers, and growing each one step by step costs more than writing it.
Json jsonObject(size_t n);
Json jsonArray(size_t n);

/// [x, y, z]
Json toJson(Vec3 v);
/// [r, g, b, a]
Json toJson(ColorF c);

/// The text of `doc`: indented by two spaces when `pretty`, else on one line. Numbers are
/// written so they read back exactly (a float reads back as the same float, a double as the
/// same double); NaN and infinities become null; bytes that are not UTF-8 become U+FFFD, so a
/// stray byte in a text never fails a dump.
std::string jsonText(const Json& doc, bool pretty);

}  // namespace engine
