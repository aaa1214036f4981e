#pragma once
// Shared by the fuzz targets: a private scratch folder for targets that must go through a
// file, and the check that a message is safe to print.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzzsupport {

/// A folder of this process's own under the temp dir, removed at exit.
inline const std::string& scratchDir() {
    static const std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "duohop-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        static const std::string keep = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(keep, ec);
        });
        return tmpl;
    }();
    return dir;
}

/// Writes the input to a file in the scratch folder and returns its path.
inline std::string writeScratch(const char* name, const uint8_t* data, size_t size) {
    const std::string path = scratchDir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) std::abort();
    return path;
}

/// A message for a terminal: one line, no control bytes, and short whatever the input.
inline void requirePrintable(std::string_view message, size_t maxBytes) {
    if (message.size() > maxBytes) {
        std::fprintf(stderr, "message of %zu bytes\n", message.size());
        std::abort();
    }
    for (unsigned char c : message) {
        if (c < 0x20 || c == 0x7f) {
            std::fprintf(stderr, "control byte 0x%02x in a message\n", c);
            std::abort();
        }
    }
}

}  // namespace fuzzsupport
