/*
 * Turns a pair of GLSL sources into one linked GL program and feeds it uniforms. A build first
 * asks the program cache, when there is an enabled one, and on a miss compiles, links and stores
 * the result for later. Uniform locations are then looked up by name on first use and remembered.
 * The matrix setters write to whichever program is current, so use() has to come before them.
 */
#include "platform/render/gl/GlShader.h"

#include <cstring>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/gl/GlProgramCache.h"

namespace engine {

namespace {

// Swaps the first line only if the source starts with "#version" at position 0. The kept part
// begins at the newline itself, so line numbers in compile logs still match the source.
std::string withVersion(const std::string& src, const std::string& versionLine) {
    if (versionLine.empty() || src.rfind("#version", 0) != 0) return src;
    return versionLine + src.substr(src.find('\n'));
}

// Returns 0 on failure and only then writes `log`. The buffer holds at least one zeroed char, so
// an empty driver log reads as an empty string.
GLuint compile(GLenum kind, const std::string& src, std::string& log) {
    GLuint s = glCreateShader(kind);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> buf(static_cast<size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, buf.data());
        log = buf.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GlShader::~GlShader() {
    if (program_) glDeleteProgram(program_);
}

bool GlShader::build(const std::string& name, const std::string& vertex,
                     const std::string& fragment, const std::string& versionLine,
                     std::string& error, GlProgramCache* cache) {
    const std::string vertexSource = withVersion(vertex, versionLine);
    const std::string fragmentSource = withVersion(fragment, versionLine);
    const bool cached = cache && cache->enabled();
    uint64_t key = 0;
    if (cached) {
        // The NUL keeps the parts apart: without it, "ab" + "c" and "a" + "bc" would give the same
        // text.
        const std::string sources = vertexSource + '\0' + fragmentSource;
        key = cache->keyOf(name + '\0' + sources);
        program_ = glCreateProgram();
        if (cache->load(program_, name, key, sources)) return true;
        // A missed load drops this program object, and the compile path below starts from a fresh
        // one.
        glDeleteProgram(program_);
        program_ = 0;
    }
    std::string log;
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, log);
    if (!vs) {
        error = "shader '" + name + "' (vertex): " + log;
        return false;
    }
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fs) {
        glDeleteShader(vs);
        error = "shader '" + name + "' (fragment): " + log;
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    // Attribute locations and the retrievable hint take effect at link time, so they must be set
    // before glLinkProgram.
    glBindAttribLocation(program_, 0, "aPos");
    glBindAttribLocation(program_, 1, "aNormal");
    glBindAttribLocation(program_, 2, "aUv");
    if (cached) glProgramParameteri(program_, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(program_);
    // Shaders still attached are only marked for deletion here; GL frees them along with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> buf(static_cast<size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(program_, len, nullptr, buf.data());
        error = "shader '" + name + "' (link): " + std::string(buf.data());
        return false;
    }
    if (cached) cache->store(program_, name, key);
    return true;
}

GLint GlShader::location(const char* uniform) {
    // A short linear scan: a program has a couple of dozen uniforms, and names differ early.
    for (const Uniform& u : locations_)
        if (std::strcmp(u.name.c_str(), uniform) == 0) return u.location;
    GLint loc = glGetUniformLocation(program_, uniform);
    // A -1 is remembered too, so an absent uniform is queried once, and glUniform calls silently
    // ignore that location.
    locations_.push_back({uniform, loc});
    return loc;
}

void GlShader::set(const char* u, const glm::mat3& m) {
    // glm stores matrices by column, as GL expects, hence no transpose.
    glUniformMatrix3fv(location(u), 1, GL_FALSE, glm::value_ptr(m));
}

void GlShader::set(const char* u, const glm::mat4& m) {
    glUniformMatrix4fv(location(u), 1, GL_FALSE, glm::value_ptr(m));
}

}  // namespace engine
