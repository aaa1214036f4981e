/*
 * Turns the frame's touches into pointer hooks on 3D objects and leaves the remaining touches to
 * the UI. Layers are collected afresh, a beginning touch is matched to an owner, and a press
 * record carries that choice across frames until the touch ends or vanishes. The finger ids
 * gathered on the way go to the UI last, so it must run after the touch loop. `Input::beginFrame`
 * has to come before all this, because the phases it sets drive every branch.
 */
#include "platform/engine/PointerRouter.h"

#include <algorithm>
#include <cstddef>

#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderers.h"
#include "platform/ui/UI.h"

namespace engine {

namespace {

/// Index loop: a hook may add components to the object it runs on.
template <class Fn>
void forBehaviours(SceneObject& obj, Fn&& fn) {
    const auto& comps = obj.components();
    // The count is fixed before the first call, so a component added by a hook does not get the
    // event that is being delivered.
    const size_t n = comps.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = comps[i]->asBehaviour()) fn(*b);
}

bool isUnder(const SceneObject& obj, const SceneObject& root) {
    for (const SceneObject* o = &obj; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

}  // namespace

PointerRouter::PointerRouter() {
    layers_.reserve(16);
    presses_.reserve(10);
    claimed_.reserve(10);
}

SceneObject* PointerRouter::pick(const LayerEntry& entry, Vec2 screenPos,
                                 const PhysicsWorld& physics, Camera* mainCamera) {
    // A layer without its own camera is seen through the main one. With neither, or with an
    // inactive camera object, nothing can be hit.
    Camera* cam = entry.layer3D->camera ? entry.layer3D->camera : mainCamera;
    if (!cam || !cam->object().activeInHierarchy()) return nullptr;
    Vec3 origin, direction;
    cam->screenPointToRay(screenPos, origin, direction);
    RaycastHit hit;
    if (!physics.raycast(origin, direction, cam->farClip, hit, entry.layer3D->collisionLayer))
        return nullptr;
    // The ray is filtered by collision layer only, so a collider from another subtree can be the
    // hit; that counts as a miss here.
    return hit.object && isUnder(*hit.object, *entry.root) ? hit.object : nullptr;
}

int PointerRouter::ownerOf(Vec2 p, const UISystem& ui, const PhysicsWorld& physics,
                           Camera* mainCamera, SceneObject** target) const {
    *target = nullptr;
    // The UI's front-most element under the point, and where its canvas stands.
    int uiIndex = -1;
    if (const UIElement* e = ui.hit(p)) {
        const SceneObject* canvas = UISystem::rootCanvasOf(*e);
        for (size_t i = 0; i < layers_.size(); ++i)
            if (layers_[i].root == canvas) uiIndex = static_cast<int>(i);
    }
    // Walks from front to back and stops at the UI's canvas. With four layers and a UI hit at
    // index 1, only 3 and 2 are tried; if neither takes the touch, 1 is returned.
    for (int i = static_cast<int>(layers_.size()) - 1; i > uiIndex; --i) {
        const LayerEntry& entry = layers_[static_cast<size_t>(i)];
        if (!entry.layer3D) continue;
        SceneObject* hit = pick(entry, p, physics, mainCamera);
        if (hit || entry.layer3D->modal) {
            *target = hit;
            return i;
        }
    }
    return uiIndex;
}

void PointerRouter::process(Scene& scene, const Input& input, UISystem& ui,
                            const PhysicsWorld& physics, Camera* mainCamera, Vec2 screenSize) {
    layerCollector_.collect(scene, layers_);
    for (const LayerEntry& entry : layers_)
        if (entry.layer3D && entry.layer3D->camera)
            entry.layer3D->camera->setScreenSize(screenSize);

    // Presses whose touch vanished without an end (input reset) are lifted without a click.
    for (size_t i = 0; i < presses_.size();) {
        if (input.hasTouch(presses_[i].fingerId)) {
            ++i;
            continue;
        }
        // The target is copied and the record erased before the hooks run. `i` stays put because
        // the next press has moved into its slot.
        SceneObject* target = presses_[i].target;
        presses_.erase(presses_.begin() + static_cast<std::ptrdiff_t>(i));
        if (target) forBehaviours(*target, [](Behaviour& b) { b.onPointerUp(); });
    }

    claimed_.clear();
    pointerOverLayer_ = false;
    for (size_t t = 0; t < input.touches().size(); ++t) {
        const Touch& touch = input.touches()[t];
        auto held = std::find_if(presses_.begin(), presses_.end(),
                                 [&](const Press3D& p) { return p.fingerId == touch.fingerId; });
        if (touch.phase == TouchPhase::Began) {
            if (held != presses_.end()) presses_.erase(held);  // an id reused without an end
            SceneObject* target = nullptr;
            const int owner = ownerOf(touch.position, ui, physics, mainCamera, &target);
            if (t == 0) pointerOverLayer_ = owner >= 0;
            if (owner < 0 || !layers_[static_cast<size_t>(owner)].layer3D) continue;
            claimed_.push_back(touch.fingerId);
            // Keeps the layer's root, not its index, since `layers_` is rebuilt every frame and an
            // index could then mean another layer.
            presses_.push_back({touch.fingerId, layers_[static_cast<size_t>(owner)].root, target});
            if (target) forBehaviours(*target, [](Behaviour& b) { b.onPointerDown(); });
            continue;
        }
        if (held == presses_.end()) {
            if (t == 0) pointerOverLayer_ = ui.hit(touch.position) != nullptr;
            continue;
        }
        // Claimed before the phase is checked, so the UI is also told to skip the finger in the
        // frame of its release.
        claimed_.push_back(touch.fingerId);
        if (t == 0) pointerOverLayer_ = true;
        if (touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled) continue;
        // Copied because the erase invalidates `held`, while the target and root are still needed
        // below.
        const Press3D press = *held;
        presses_.erase(held);
        if (!press.target) continue;
        forBehaviours(*press.target, [](Behaviour& b) { b.onPointerUp(); });
        // A canceled touch gets the up but no click, and so does an object that is inactive once
        // its up hooks have run.
        if (touch.phase != TouchPhase::Ended || !press.target->activeInHierarchy()) continue;
        // Released over the object it went down on: a tap.
        for (const LayerEntry& entry : layers_) {
            if (entry.root != press.layerRoot || !entry.layer3D) continue;
            if (pick(entry, touch.position, physics, mainCamera) == press.target)
                forBehaviours(*press.target, [](Behaviour& b) { b.onPointerClick(); });
        }
    }
    ui.processPointerEvents(input, claimed_);
}

}  // namespace engine
