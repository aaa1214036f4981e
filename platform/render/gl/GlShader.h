#pragma once
/// A linked GLSL ES 3.00 program with cached uniform locations. Compile and link errors are
/// returned as text (with the shader's name) rather than thrown, so the driver can report
/// them and exit cleanly. With a program cache, a program built before is loaded from it
/// instead of compiled.

#include <string>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/render/gl/GlHeaders.h"

namespace engine {

class GlProgramCache;

class GlShader {
public:
    GlShader() = default;
    ~GlShader();
    GlShader(const GlShader&) = delete;
    GlShader& operator=(const GlShader&) = delete;

    /// `versionLine` replaces the sources' own `#version` line (desktop GL fallback).
    /// `cache` (optional) keeps the linked program under `name` for the next launch.
    bool build(const std::string& name, const std::string& vertex, const std::string& fragment,
               const std::string& versionLine, std::string& error, GlProgramCache* cache = nullptr);
    void use() const { glUseProgram(program_); }

    /// Location of a uniform (-1 when the program has none by that name), looked up once.
    GLint location(const char* uniform);
    void set(const char* u, int v) { glUniform1i(location(u), v); }
    void set(const char* u, float v) { glUniform1f(location(u), v); }
    void set(const char* u, glm::vec2 v) { glUniform2f(location(u), v.x, v.y); }
    void set(const char* u, glm::vec3 v) { glUniform3f(location(u), v.x, v.y, v.z); }
    void set(const char* u, glm::vec4 v) { glUniform4f(location(u), v.x, v.y, v.z, v.w); }
    void set(const char* u, const glm::mat3& m);
    void set(const char* u, const glm::mat4& m);

private:
    GLuint program_ = 0;
    struct Uniform {
        std::string name;
        GLint location;
    };
    std::vector<Uniform> locations_;
};

}  // namespace engine
