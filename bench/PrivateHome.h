#pragma once
// The window benchmarks run the game and SDL, whose drivers keep caches and settings under HOME
// (Mesa's shader cache, the sound server's cookie). A benchmark writes only in a folder of its
// own: for its lifetime HOME and the XDG folders point into a fresh temporary folder, which
// launched programs inherit and which is removed at the end.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class PrivateHome {
public:
    PrivateHome() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "duohop-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            std::perror("duohop bench: cannot make a temporary HOME");
            std::exit(1);
        }
        dir_ = tmpl;
        setenv("HOME", dir_.c_str(), 1);
        for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const std::filesystem::path sub = dir_ / name;
            std::filesystem::create_directory(sub);
            setenv(name, sub.c_str(), 1);
        }
    }
    ~PrivateHome() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    std::filesystem::path dir_;
};

/// A benchmark program's main: the registered benchmarks, run with a private HOME.
inline int runInPrivateHome(int argc, char** argv) {
    const PrivateHome home;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
