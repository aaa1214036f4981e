#pragma once
/// Structured logs: one JSON object a line, on stderr or a file. Values from requests are JSON
/// strings, so no client text can forge a line. Thread-safe.

#include <cstdio>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace server {

class Log {
public:
    explicit Log(std::FILE* out = stderr) : out_(out) {}
    /// `fields` is an object; "ts", "level" and "msg" are added in front.
    void write(const char* level, const char* msg,
               nlohmann::ordered_json fields = nlohmann::ordered_json::object());
    void info(const char* msg, nlohmann::ordered_json fields = nlohmann::ordered_json::object()) {
        write("info", msg, std::move(fields));
    }
    void warn(const char* msg, nlohmann::ordered_json fields = nlohmann::ordered_json::object()) {
        write("warn", msg, std::move(fields));
    }

private:
    std::FILE* out_;
    std::mutex mutex_;
};

}  // namespace server
