/*
 * Builds one JSON object per call and appends it as a single line; the text is finished before the
 * lock is taken, so threads wait only for the write and flush.
 */
#include "server/api/Log.h"

#include <chrono>
#include <ctime>

namespace server {

void Log::write(const char* level, const char* msg, nlohmann::ordered_json fields) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char ts[64];
    std::snprintf(
        ts, sizeof ts, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
        tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
        static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000));
    nlohmann::ordered_json line = {{"ts", ts}, {"level", level}, {"msg", msg}};
    // A field named ts, level or msg replaces the value already there.
    for (auto& [k, v] : fields.items()) line[k] = v;
    // Invalid UTF-8 becomes U+FFFD; the default handler would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

}  // namespace server
