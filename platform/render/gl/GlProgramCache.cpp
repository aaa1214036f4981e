/*
 * Saves linked GL programs to files and gives them back to the driver on a later run. A caller
 * takes a key from keyOf(), tries load(), and after building from source passes the same key to
 * store(). Both go through enabled(), which asks the driver on its first call with a folder set,
 * so a GL context must be current by then. A file is a fixed header followed by the driver's
 * binary, and load() checks the whole header before the driver sees the bytes.
 */
#include "platform/render/gl/GlProgramCache.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/io/AtomicFile.h"

namespace engine {

GlProgramCache::GlProgramCache(std::string folder) : folder_(std::move(folder)) {}

std::string GlProgramCache::path(const std::string& name) const {
    return folder_ + "/" + name + ".bin";
}

#ifdef __EMSCRIPTEN__

// WebGL has no program binaries: the cache is always off.
bool GlProgramCache::enabled() {
    return false;
}
uint64_t GlProgramCache::keyOf(std::string_view) {
    return 0;
}
bool GlProgramCache::load(GLuint, const std::string&, uint64_t) {
    return false;
}
void GlProgramCache::store(GLuint, const std::string&, uint64_t) {}

#else

namespace {

constexpr char kMagic[4] = {'D', 'H', 'P', 'B'};
constexpr uint32_t kVersion = 1;
constexpr std::streamoff kMaxFile = 16 << 20;  // far above any program of ours

// Copied to and from the file as raw memory, so a change of layout needs a new kVersion. The
// fields fill 4 + 4 + 8 + 4 + 4 + 8 = 32 bytes without padding.
struct Header {
    char magic[4];
    uint32_t version;
    uint64_t key;
    uint32_t format;
    uint32_t length;  // of the binary after the header
    uint64_t checksum;
};

// Passing an earlier result as `h` continues that hash, which is how keyOf() mixes the driver's
// strings with the sources.
uint64_t fnv1a(std::string_view bytes, uint64_t h = 14695981039346656037ull) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string glString(GLenum which) {
    const auto* s = reinterpret_cast<const char*>(glGetString(which));
    // glGetString returns null on an error, and a std::string must not be built from null.
    return s ? s : "";
}

}  // namespace

bool GlProgramCache::enabled() {
    if (folder_.empty()) return false;
    if (formats_ < 0) {
        GLint n = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &n);
        formats_ = n;
        // Each string is ended by a byte no driver string holds, so no two drivers hash alike.
        std::string driver;
        for (GLenum e : {GL_VENDOR, GL_RENDERER, GL_VERSION}) driver += glString(e) + '\n';
        driverHash_ = fnv1a(driver);
    }
    return formats_ > 0;
}

uint64_t GlProgramCache::keyOf(std::string_view sources) {
    // Must run before the hash: until then driverHash_ is 0 and the key would not depend on the
    // driver.
    enabled();  // reads the driver's strings
    return fnv1a(sources, driverHash_);
}

bool GlProgramCache::load(GLuint program, const std::string& name, uint64_t key) {
    if (!enabled()) return false;
    std::ifstream in(path(name), std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    // Checked before the buffer is allocated, so a damaged file cannot ask for a huge one. A
    // failed tellg() gives -1 and is refused here too.
    if (size < static_cast<std::streamoff>(sizeof(Header)) || size > kMaxFile) return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return false;
    Header h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    const std::string_view binary = std::string_view(bytes).substr(sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kVersion || h.key != key ||
        h.length != binary.size() || h.checksum != fnv1a(binary))
        return false;
    glProgramBinary(program, h.format, binary.data(), static_cast<GLsizei>(binary.size()));
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    // A format the driver no longer knows raises an error besides failing the link.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (ok != GL_TRUE) return false;
    ++loaded_;
    return true;
}

void GlProgramCache::store(GLuint program, const std::string& name, uint64_t key) {
    if (!enabled()) return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::string bytes(sizeof(Header) + static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(program, length, &written, &format, bytes.data() + sizeof(Header));
    if (written <= 0) return;
    // The driver may write less than the length it announced; the tail must go before the checksum
    // is taken.
    bytes.resize(sizeof(Header) + static_cast<size_t>(written));
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kVersion;
    h.key = key;
    h.format = format;
    h.length = static_cast<uint32_t>(written);
    h.checksum = fnv1a(std::string_view(bytes).substr(sizeof h));
    // The header goes in last because its checksum covers the finished binary behind it.
    std::memcpy(bytes.data(), &h, sizeof h);

    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    std::string error;
    if (ec)
        error = "cannot make the folder " + folder_ + ": " + ec.message();
    else if (writeFileAtomically(path(name), bytes, error))
        ++stored_;
    if (!error.empty() && warning_.empty()) warning_ = "compiled programs are not kept: " + error;
}

#endif

}  // namespace engine
