/*
 * Keeps a list of root layers and, on each call, copies the active ones out in ascending sort
 * order. The list is rebuilt when the scene or its structure version differs from the last call;
 * otherwise its stored pointers are used again. Activity and sort order are read afresh on each
 * call, so changing them needs no rebuild.
 */
#include "platform/render/LayerOrder.h"

#include <utility>

#include "platform/core/Scene.h"
#include "platform/render/Renderers.h"
#include "platform/ui/UI.h"

namespace engine {

namespace {
bool hasAncestorWith(const SceneObject& obj) {
    for (const SceneObject* o = obj.parent(); o; o = o->parent())
        if (o->get<Canvas>() || o->get<Layer3D>()) return true;
    return false;
}
}  // namespace

void LayerCollector::collect(const Scene& scene, std::vector<LayerEntry>& out) {
    if (&scene != scene_ || scene.structureVersion() != version_) {
        scene_ = &scene;
        version_ = scene.structureVersion();
        candidates_.clear();
        for (const auto& owned : scene.objects()) {
            SceneObject& obj = *owned;
            const Canvas* canvas = obj.get<Canvas>();
            // A canvas wins where an object has both, so a candidate has exactly one of the two
            // pointers set.
            Layer3D* layer = canvas ? nullptr : obj.get<Layer3D>();
            if ((canvas || layer) && !hasAncestorWith(obj))
                candidates_.push_back({&obj, canvas, layer});
        }
    }
    out.clear();
    for (const Candidate& c : candidates_) {
        if (!c.root->activeInHierarchy()) continue;
        out.push_back({c.root, c.layer3D, c.canvas ? c.canvas->sortOrder : c.layer3D->sortOrder});
        // Stable insertion by sort order (std::stable_sort may allocate a buffer).
        for (size_t i = out.size() - 1; i > 0; --i) {
            // Stopping on equal orders keeps ties in scene order: 0, 5, 0 becomes 0, 0, 5 with the
            // later 0 second.
            if (out[i - 1].sortOrder <= out[i].sortOrder) break;
            std::swap(out[i - 1], out[i]);
        }
    }
}

const SceneObject* layer3DRootOf(const SceneObject& obj) {
    for (const SceneObject* o = &obj; o; o = o->parent())
        if (o->get<Layer3D>()) return o;
    return nullptr;
}

}  // namespace engine
