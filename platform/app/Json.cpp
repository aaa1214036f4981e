/*
 * Builds the small JSON values of a dump, reserving room before members go in, and turns a
 * finished document into text.
 */
#include "platform/app/Json.h"

#include <array>

namespace engine {

Json jsonObject(size_t n) {
    Json j = Json::object();
    // The library's JSON type has no reserve of its own, so the underlying container is reached.
    j.get_ref<Json::object_t&>().reserve(n);
    return j;
}

Json jsonArray(size_t n) {
    Json j = Json::array();
    j.get_ref<Json::array_t&>().reserve(n);
    return j;
}

Json toJson(Vec3 v) {
    return std::array<float, 3>{v.x, v.y, v.z};
}

Json toJson(ColorF c) {
    return std::array<float, 4>{c.r, c.g, c.b, c.a};
}

std::string jsonText(const Json& doc, bool pretty) {
    return doc.dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace engine
