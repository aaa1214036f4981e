#pragma once
/// Linked programs kept between launches as the driver's own program binaries, one file per
/// program in a folder of their own, so that a later launch hands the driver its programs
/// instead of compiling GLSL. On Mesa's software rasteriser that skips the shader compiler's
/// start-up and the links: about 10 ms and 7 MB of the first frame.
///
/// A file holds the binary with a hash of what it was built from (the program's name, its
/// sources with the version line, the driver's vendor, renderer and version strings) and a
/// checksum of its bytes. One that is missing, damaged, from other sources or refused by the
/// driver (an updated driver) is ignored; the program is then compiled from source and its
/// file replaced. A loaded binary must also have only the uniforms and inputs its own sources
/// declare, so another program's binary with a rewritten header is refused too.
///
/// Entries are read without blocking and never through a link; an entry that is not a
/// regular file (a FIFO, a link) is skipped and the rebuilt file is renamed over it, never
/// written through it. A link at the cache folder or the game's folder above it turns the
/// cache off. Without a folder, or where the driver offers no binary format (WebGL),
/// nothing is read or written. The cache never fails a build: the first problem is reported
/// in `warning()` and the program works as compiled.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/render/gl/GlHeaders.h"

namespace engine {

class GlProgramCache {
public:
    /// `folder` is created (with its parents) when the first file is written; empty: off.
    explicit GlProgramCache(std::string folder);

    /// What a program's file is checked against: `sources` and the current driver.
    uint64_t keyOf(std::string_view sources);
    /// Loads `name`'s stored binary into `program`, a new program object, if it was stored
    /// under `key`, the driver takes it and its interface is declared in `sources` (the
    /// program is then linked).
    bool load(GLuint program, const std::string& name, uint64_t key, std::string_view sources);
    /// Stores linked `program` as `name`'s binary under `key`.
    void store(GLuint program, const std::string& name, uint64_t key);

    bool enabled();
    const std::string& warning() const { return warning_; }
    int loaded() const { return loaded_; }
    int stored() const { return stored_; }

private:
    std::string path(const std::string& name) const;
    void note(const std::string& line);

    std::string folder_;
    [[maybe_unused]] int formats_ = -1;  // binary formats the driver offers; -1: not asked yet
    [[maybe_unused]] uint64_t driverHash_ = 0;
    std::string warning_;
    int loaded_ = 0, stored_ = 0;
};

}  // namespace engine
