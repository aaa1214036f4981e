#pragma once
/// Warnings a process prints once: the same problem met again (the same file in each of a
/// thousand `--runs` runs, a store opened again) adds no line. The set of lines already
/// printed is the process's: a warning is about the process's own output.

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace engine {

/// True the first time `line` is seen in this process (the caller then prints it).
inline bool firstTimeWarned(const std::string& line) {
    static std::mutex mutex;
    static std::set<std::string> seen;
    const std::lock_guard<std::mutex> lock(mutex);
    return seen.insert(line).second;
}

/// Writes `line` and a newline to stderr, unless this process already wrote it.
inline void warnOnce(const std::string& line) {
    if (firstTimeWarned(line)) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace engine
