#pragma once
// Runs the real `duohop` binary as a child process, the way a player or CI would.

#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace scenario {

struct ProcessResult {
    int status = -1;
    std::string out;
};

/// Runs a shell command line and collects what it prints (put `2>&1` in it for stderr too).
inline ProcessResult runCommand(const std::string& cmd) {
    ProcessResult r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

/// `args` are appended to the binary's path as they are (quote them yourself).
inline ProcessResult runDuohop(const std::string& args) {
    return runCommand(std::string("'") + DUOHOP_BINARY + "' " + args + " 2>&1");
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// A fresh folder under the system temp dir, removed with the object.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "duohop-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

/// Two game overs: the first from the how-to-play screen, the second after a retry. Each
/// stores the bonus balance and, the first time, the best score. Run it for kGameOverSeconds.
constexpr const char* kGameOverScript =
    "0.5 press PlayButton\n"
    "1.0 press How2PlayPlayButton\n"
    "9.0 press RetryButton\n";
constexpr const char* kGameOverSeconds = "17";

/// Lines in a process's output.
inline size_t lineCount(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

/// The integer after `"key":` in a JSON text (first occurrence), or `fallback`.
inline long long jsonInt(const std::string& json, const std::string& key, long long fallback = -1) {
    const std::string needle = "\"" + key + "\":";
    auto pos = json.find(needle);
    if (pos == std::string::npos) return fallback;
    pos += needle.size();
    while (pos < json.size() && json[pos] == ' ') ++pos;
    return std::stoll(json.substr(pos));
}

}  // namespace scenario
