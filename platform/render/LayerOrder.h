#pragma once
/// The one front-to-back order of what covers the screen, shared by touch routing and
/// drawing: the world (every 3D object outside a Layer3D) at the back, then the active UI
/// canvases and 3D layers by sort order (ties in scene order). Reads the scene only.

#include <cstdint>
#include <vector>

namespace engine {

class Scene;
class SceneObject;
class Layer3D;
class Canvas;

struct LayerEntry {
    SceneObject* root = nullptr;
    Layer3D* layer3D = nullptr;  ///< null: a UI canvas
    int sortOrder = 0;
};

/// Finds the layers of a scene. The root canvases and 3D layers are looked up once and kept
/// until the scene's structure changes (Scene::structureVersion); each call only checks which
/// are active and orders them, so a frame walks no scene and casts no components.
class LayerCollector {
public:
    /// Fills `out` back to front with the active root canvases and 3D layers of `scene`.
    void collect(const Scene& scene, std::vector<LayerEntry>& out);

private:
    struct Candidate {
        SceneObject* root;
        const Canvas* canvas;  ///< exactly one of canvas and layer3D is set
        Layer3D* layer3D;
    };
    const Scene* scene_ = nullptr;
    uint64_t version_ = 0;
    std::vector<Candidate> candidates_;  ///< every root layer, in scene order
};

/// The Layer3D root that `obj` belongs to (itself or its nearest ancestor), or null.
const SceneObject* layer3DRootOf(const SceneObject& obj);

}  // namespace engine
