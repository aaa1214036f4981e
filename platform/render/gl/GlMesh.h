#pragma once
/// Static indexed meshes in GPU buffers: the unit cube (1×1×1), the sphere of diameter 1 and
/// the 1×1 quad in the x-y plane, all centred on the origin. Vertices carry position, normal
/// and texture coordinates (t = 0 at the top of an image). Triangles wind counter-clockwise
/// about their outward normal in world coordinates; the left-handed view turns that clockwise.

#include <vector>

#include "platform/render/gl/GlHeaders.h"

namespace engine {

struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
};

class GlMesh {
public:
    GlMesh() = default;
    ~GlMesh();
    GlMesh(const GlMesh&) = delete;
    GlMesh& operator=(const GlMesh&) = delete;

    void upload(const std::vector<MeshVertex>& vertices,
                const std::vector<unsigned short>& indices);
    void draw() const;

    static void makeCube(std::vector<MeshVertex>& v, std::vector<unsigned short>& i);
    /// `segments` around the y axis, `rings` from pole to pole.
    static void makeSphere(int segments, int rings, std::vector<MeshVertex>& v,
                           std::vector<unsigned short>& i);
    static void makeQuad(std::vector<MeshVertex>& v, std::vector<unsigned short>& i);

private:
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLsizei count_ = 0;
};

}  // namespace engine
