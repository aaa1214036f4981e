/*
 * Generates vertex and index lists for simple shapes on the CPU and holds one such mesh in GL
 * buffers. A maker fills the two vectors, upload copies them to the GPU and records the vertex
 * layout in a vertex array, and draw then needs only that array and the index count. The makers
 * pass their triangles through one helper that settles the winding, so they may list corners in
 * either direction. Indices are 16-bit, so a mesh can address at most 65536 vertices.
 */
#include "platform/render/gl/GlMesh.h"

#include <cmath>
#include <cstddef>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

/// Appends a triangle, flipping it if needed so it winds counter-clockwise about `outward`.
void triangle(std::vector<unsigned short>& idx, const std::vector<MeshVertex>& v, unsigned short a,
              unsigned short b, unsigned short c, glm::vec3 outward) {
    auto p = [&](unsigned short k) { return glm::vec3(v[k].px, v[k].py, v[k].pz); };
    glm::vec3 n = glm::cross(p(b) - p(a), p(c) - p(a));
    // The cross product points to the side from which a, b, c run counter-clockwise; if that is
    // the inner side, swapping two corners reverses it. A triangle without area gives 0 and is
    // kept as it is.
    if (glm::dot(n, outward) < 0.0f) std::swap(b, c);
    idx.push_back(a);
    idx.push_back(b);
    idx.push_back(c);
}

}  // namespace

GlMesh::~GlMesh() {
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void GlMesh::upload(const std::vector<MeshVertex>& vertices,
                    const std::vector<unsigned short>& indices) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    // The vertex array remembers the element buffer binding, so it must be bound here, and this
    // buffer must not be unbound before the array is.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned short)), indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    // Each attribute pointer captures the buffer bound to GL_ARRAY_BUFFER at this moment.
    // Locations 0, 1 and 2 are position, normal and texture coordinates, which the shaders' inputs
    // have to match.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, px)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, u)));
    glBindVertexArray(0);
    count_ = static_cast<GLsizei>(indices.size());
}

void GlMesh::draw() const {
    glBindVertexArray(vao_);
    glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_SHORT, nullptr);
}

void GlMesh::makeCube(std::vector<MeshVertex>& v, std::vector<unsigned short>& idx) {
    const glm::vec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // Two axes spanning the face.
        glm::vec3 a = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        // For the +x face a is +y and b is +z, so corner (-1, -1) lands at (0.5, -0.5, -0.5) with
        // texture coordinates (0, 1).
        glm::vec3 b = glm::cross(n, a);
        // Each face gets four vertices of its own, since a shared corner would need three
        // different normals. Counting from the present size lets the cube be appended to vertices
        // already in the list.
        auto base = static_cast<unsigned short>(v.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            glm::vec3 p = n * 0.5f + a * (0.5f * c[0]) + b * (0.5f * c[1]);
            v.push_back({p.x, p.y, p.z, n.x, n.y, n.z, (c[0] + 1) * 0.5f, (1 - c[1]) * 0.5f});
        }
        triangle(idx, v, base, static_cast<unsigned short>(base + 1),
                 static_cast<unsigned short>(base + 2), n);
        triangle(idx, v, base, static_cast<unsigned short>(base + 2),
                 static_cast<unsigned short>(base + 3), n);
    }
}

void GlMesh::makeSphere(int segments, int rings, std::vector<MeshVertex>& v,
                        std::vector<unsigned short>& idx) {
    // u = atan2(z, x) / 2π + ½ and v = θ / π from the top pole: the ball textures' layout.
    for (int r = 0; r <= rings; ++r) {
        float vt = static_cast<float>(r) / static_cast<float>(rings);
        float theta = vt * kPi;
        // The loop includes s == segments: the first and last columns coincide in space but carry
        // u = 0 and u = 1, so the texture does not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            float ut = static_cast<float>(s) / static_cast<float>(segments);
            float phi = (ut - 0.5f) * 2.0f * kPi;
            glm::vec3 d{std::sin(theta) * std::cos(phi), std::cos(theta),
                        std::sin(theta) * std::sin(phi)};
            v.push_back({d.x * 0.5f, d.y * 0.5f, d.z * 0.5f, d.x, d.y, d.z, ut, vt});
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // Indices count from 0, so the vertex list must come in empty. With 4 segments a row
            // has 5 vertices, and the first cell uses 0, 1 and, one ring down, 5 and 6.
            auto i0 = static_cast<unsigned short>(r * row + s);
            auto i1 = static_cast<unsigned short>(i0 + 1);
            auto i2 = static_cast<unsigned short>(i0 + row);
            auto i3 = static_cast<unsigned short>(i2 + 1);
            // The sum of two opposite corner normals points outwards from the cell; its length
            // does not matter, as only the sign of the dot product is used.
            glm::vec3 mid{v[i0].nx + v[i3].nx, v[i0].ny + v[i3].ny, v[i0].nz + v[i3].nz};
            // In the first ring i0 and i1 both lie on the pole, and in the last ring i2 and i3 do,
            // so the triangle holding both would have no area and is left out.
            if (r != 0) triangle(idx, v, i0, i1, i3, mid);
            if (r != rings - 1) triangle(idx, v, i0, i3, i2, mid);
        }
}

void GlMesh::makeQuad(std::vector<MeshVertex>& v, std::vector<unsigned short>& idx) {
    // Faces -z: seen by a camera in front of it (looking along +z), x runs to the right.
    v.push_back({-0.5f, -0.5f, 0, 0, 0, -1, 0, 1});
    v.push_back({0.5f, -0.5f, 0, 0, 0, -1, 1, 1});
    v.push_back({0.5f, 0.5f, 0, 0, 0, -1, 1, 0});
    v.push_back({-0.5f, 0.5f, 0, 0, 0, -1, 0, 0});
    // The fixed indices 0 to 3 require an empty vertex list on entry.
    triangle(idx, v, 0, 1, 2, {0, 0, -1});
    triangle(idx, v, 0, 2, 3, {0, 0, -1});
}

}  // namespace engine
