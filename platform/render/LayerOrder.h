#pragma once
/// The one front-to-back order of what covers the screen, shared by touch routing and
/// drawing: the world (every 3D object outside a Layer3D) at the back, then the active UI
/// canvases and 3D layers by sort order (ties in scene order). Reads the scene only.

#include <vector>

namespace engine {

class Scene;
class SceneObject;
class Layer3D;

struct LayerEntry {
    SceneObject* root = nullptr;
    Layer3D* layer3D = nullptr;  ///< null: a UI canvas
    int sortOrder = 0;
};

/// Fills `out` back to front with the active root canvases and 3D layers of `scene`.
void collectLayers(const Scene& scene, std::vector<LayerEntry>& out);

/// The Layer3D root that `obj` belongs to (itself or its nearest ancestor), or null.
const SceneObject* layer3DRootOf(const SceneObject& obj);

}  // namespace engine
