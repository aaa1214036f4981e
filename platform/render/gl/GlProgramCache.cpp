#include "platform/render/gl/GlProgramCache.h"

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/io/AtomicFile.h"
#include "platform/io/PrintableText.h"
#include "platform/io/SafePath.h"

namespace engine {

GlProgramCache::GlProgramCache(std::string folder) : folder_(std::move(folder)) {}

void GlProgramCache::note(const std::string& line) {
    if (warning_.empty()) warning_ = line;
}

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
bool GlProgramCache::load(GLuint, const std::string&, uint64_t, std::string_view) {
    return false;
}
void GlProgramCache::store(GLuint, const std::string&, uint64_t) {}

#else

namespace {

constexpr char kMagic[4] = {'D', 'H', 'P', 'B'};
// 2: the key covers the program's name as well as its sources and the driver.
constexpr uint32_t kVersion = 2;
constexpr size_t kMaxFile = 16 << 20;  // far above any program of ours
/// The cache folder and the game's folder above it are the game's own: a link at either would
/// send the files somewhere else.
constexpr int kOwnFolderParts = 2;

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

bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/// Whether `name` appears in `sources` as a whole identifier.
bool declaredIn(std::string_view sources, std::string_view name) {
    for (size_t at = sources.find(name); at != std::string_view::npos;
         at = sources.find(name, at + 1)) {
        const bool startsWord = at == 0 || !isIdentifierChar(sources[at - 1]);
        const size_t end = at + name.size();
        if (startsWord && (end == sources.size() || !isIdentifierChar(sources[end]))) return true;
    }
    return false;
}

/// Whether every active uniform and input of the linked `program` is one its own sources
/// declare. A binary of another program, stored under this one's name with its key and
/// checksum rewritten, has other uniforms and fails here.
bool interfaceMatches(GLuint program, std::string_view sources) {
    for (GLenum kind : {GL_ACTIVE_UNIFORMS, GL_ACTIVE_ATTRIBUTES}) {
        GLint count = 0, longest = 0;
        glGetProgramiv(program, kind, &count);
        glGetProgramiv(program,
                       kind == GL_ACTIVE_UNIFORMS ? GL_ACTIVE_UNIFORM_MAX_LENGTH
                                                  : GL_ACTIVE_ATTRIBUTE_MAX_LENGTH,
                       &longest);
        std::vector<char> buf(static_cast<size_t>(longest > 0 ? longest : 1) + 1);
        for (GLint i = 0; i < count; ++i) {
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            if (kind == GL_ACTIVE_UNIFORMS)
                glGetActiveUniform(program, static_cast<GLuint>(i),
                                   static_cast<GLsizei>(buf.size()), &length, &size, &type,
                                   buf.data());
            else
                glGetActiveAttrib(program, static_cast<GLuint>(i), static_cast<GLsizei>(buf.size()),
                                  &length, &size, &type, buf.data());
            std::string_view name(buf.data(), static_cast<size_t>(length > 0 ? length : 0));
            // "uLightPos[0]" is the array uLightPos; "block.member" is declared as block.
            name = name.substr(0, name.find_first_of("[."));
            if (name.empty() || !declaredIn(sources, name)) return false;
        }
    }
    return true;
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

bool GlProgramCache::load(GLuint program, const std::string& name, uint64_t key,
                          std::string_view sources) {
    if (!enabled()) return false;
    std::string bytes, why;
    bool missing = false;
    // Read without blocking and never through a link: a FIFO or a link planted in the folder
    // is skipped, and the program compiled and stored in its place.
    if (!readRegularFile(path(name), kMaxFile, bytes, why, /*followLink=*/false, &missing)) {
        if (!missing) note("skipped " + printable(path(name)) + ": " + why);
        return false;
    }
    if (bytes.size() < sizeof(Header)) return false;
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
    if (!interfaceMatches(program, sources)) {
        note("skipped " + printable(path(name)) + ": it holds another program");
        return false;
    }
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
    bytes.resize(sizeof(Header) + static_cast<size_t>(written));
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kVersion;
    h.key = key;
    h.format = format;
    h.length = static_cast<uint32_t>(written);
    h.checksum = fnv1a(std::string_view(bytes).substr(sizeof h));
    std::memcpy(bytes.data(), &h, sizeof h);

    std::string error;
    if (makeOwnFolders(folder_, kOwnFolderParts, error) &&
        replaceOwnFileAtomically(path(name), bytes, error))
        ++stored_;
    if (!error.empty()) note("compiled programs are not kept: " + error);
}

#endif

}  // namespace engine
