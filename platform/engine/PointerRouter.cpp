/*
 * Gives each touch one owner (a 3D layer, the UI or the world) and turns its course into pointer
 * events. process() goes over the touches twice: the first pass serves the 3D layers and settles
 * who owns new touches, the second serves the UI, so that UI hits reflect whatever the 3D handlers
 * changed. Presses live in presses_ from one frame to the next, keyed by the touch's serial, while
 * touches_ is rebuilt each frame with one entry per input touch. layers_ runs from back to front
 * and is refreshed before either pass.
 */
#include "platform/engine/PointerRouter.h"

#include <algorithm>
#include <cstddef>

#include "platform/core/Scene.h"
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
    // The count is taken before the loop, so a component added by a hook is not called in this
    // pass: with three components and one adding a fourth, indices 0 to 2 run. An index also
    // survives the vector reallocating, which an iterator would not.
    const size_t n = comps.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = comps[i]->asBehaviour()) fn(*b);
}

// The root counts as being under itself.
bool isUnder(const SceneObject& obj, const SceneObject& root) {
    for (const SceneObject* o = &obj; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

bool ending(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

}  // namespace

// These are starting capacities to spare reallocations, not limits.
PointerRouter::PointerRouter() {
    layers_.reserve(16);
    presses_.reserve(10);
    touches_.reserve(10);
}

// The caller must have checked that entry.layer3D is set. The layer's own camera wins over the
// main one, and a camera on an inactive object picks nothing.
SceneObject* PointerRouter::pick(const LayerEntry& entry, Vec2 screenPos,
                                 const PhysicsWorld& physics, Camera* mainCamera) {
    Camera* cam = entry.layer3D->camera ? entry.layer3D->camera : mainCamera;
    if (!cam || !cam->object().activeInHierarchy()) return nullptr;
    Vec3 origin, direction;
    cam->screenPointToRay(screenPos, origin, direction);
    RaycastHit hit;
    if (!physics.raycast(origin, direction, cam->farClip, hit, entry.layer3D->collisionLayer))
        return nullptr;
    // A hit that belongs to another root counts as a miss; the ray is not cast again to look
    // behind it.
    return hit.object && isUnder(*hit.object, *entry.root) ? hit.object : nullptr;
}

// Returns an index into layers_, or -1 for the world. Example: with layers 0 to 3 and the UI hit
// on the canvas at 1, only 3 and 2 are tried, front first; if neither is hit or modal, the result
// is 1. A modal layer takes the point even when nothing in it is hit, and then `*target` stays
// null.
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
    // Signed on purpose: with no layers the index starts at -1 and the loop does not run.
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

// The result points into presses_, so any push or erase there can invalidate it. Look it up again
// after such a change.
PointerRouter::Press* PointerRouter::find(uint32_t serial) {
    for (Press& p : presses_)
        if (p.serial == serial) return &p;
    return nullptr;
}

void PointerRouter::forget(uint32_t serial) {
    presses_.erase(std::remove_if(presses_.begin(), presses_.end(),
                                  [&](const Press& p) { return p.serial == serial; }),
                   presses_.end());
}

// Works the look out afresh from all presses, so a button held by two fingers stays pressed when
// one lifts. Callers must update or remove their press before calling this.
void PointerRouter::refreshPressed(SceneObject& handler) const {
    Button* button = handler.get<Button>();
    if (!button) return;
    bool pressed = false;
    if (button->interactable) {
        for (const Press& p : presses_)
            if (p.handler == &handler && p.inside) pressed = true;
    }
    button->setPressed(pressed);
}

void PointerRouter::beginPress(const Touch& touch, UISystem& ui, const PhysicsWorld& physics,
                               Camera* mainCamera, PointerTouch& out) {
    SceneObject* target = nullptr;
    const int owner = ownerOf(touch.position, ui, physics, mainCamera, &target);
    out.overLayer = owner >= 0;
    Press press{touch.serial, PointerOwner::World, nullptr, nullptr, nullptr, false};
    if (owner >= 0) {
        const LayerEntry& entry = layers_[static_cast<size_t>(owner)];
        if (entry.layer3D) {
            press.owner = PointerOwner::Layer3D;
            press.layerRoot = entry.root;
            press.target = target;
        } else {
            // The handler stays null for now; the second pass of process() looks it up once the 3D
            // handlers have run.
            press.owner = PointerOwner::Ui;
        }
    }
    out.owner = press.owner;
    // Stored even when there is no target, so a touch swallowed by a modal layer keeps its owner
    // until it ends.
    presses_.push_back(press);
    if (target) forBehaviours(*target, [](Behaviour& b) { b.onPointerDown(); });
}

void PointerRouter::follow3D(const Touch& touch, Press& held, const PhysicsWorld& physics,
                             Camera* mainCamera) {
    if (!ending(touch.phase)) return;
    // A copy, because forget() erases the element that `held` refers to.
    const Press press = held;
    forget(press.serial);
    if (!press.target) return;
    forBehaviours(*press.target, [](Behaviour& b) { b.onPointerUp(); });
    // Activity is checked after the up hooks, since one of them may have hidden the object. A
    // canceled touch gets its up but no click.
    if (touch.phase != TouchPhase::Ended || !press.target->activeInHierarchy()) return;
    // Released over the object it went down on: a tap.
    for (const LayerEntry& entry : layers_) {
        if (entry.root != press.layerRoot || !entry.layer3D) continue;
        if (pick(entry, touch.position, physics, mainCamera) == press.target)
            forBehaviours(*press.target, [](Behaviour& b) { b.onPointerClick(); });
    }
}

// The handler is fixed at the press; moving onto another element never transfers it. Sliding off
// raises Exit once, and sliding back restores the pressed look without raising an event, so a
// release there still clicks.
void PointerRouter::followUi(const Touch& touch, Press& press, const UISystem& ui) {
    SceneObject* handler = press.handler;
    const bool wasInside = press.inside;
    const bool inside = UISystem::handlerFor(ui.hit(touch.position)) == handler;
    switch (touch.phase) {
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            // Stationary too: the element may have moved or hidden under a still finger.
            if (inside == wasInside) break;
            press.inside = inside;
            refreshPressed(*handler);
            if (!inside) UISystem::raise(*handler, PointerEventKind::Exit);
            break;
        case TouchPhase::Ended:
            // The press goes first so that refreshPressed() counts only the other fingers. `press`
            // must not be read after this, hence the locals taken at the top.
            forget(press.serial);
            refreshPressed(*handler);
            // Left the element on its last move: it still hears the exit first.
            if (wasInside && !inside) UISystem::raise(*handler, PointerEventKind::Exit);
            UISystem::raise(*handler, PointerEventKind::Up);
            if (inside) UISystem::click(*handler);
            break;
        case TouchPhase::Canceled:
            forget(press.serial);
            refreshPressed(*handler);
            UISystem::raise(*handler, PointerEventKind::Up);
            if (wasInside) UISystem::raise(*handler, PointerEventKind::Exit);
            break;
        // process() handles Began itself and never passes it on to here.
        case TouchPhase::Began:
            break;
    }
}

void PointerRouter::process(Scene& scene, const Input& input, UISystem& ui,
                            const PhysicsWorld& physics, Camera* mainCamera, Vec2 screenSize) {
    collectLayers(scene);
    // Done before any picking, since pick() turns screen points into rays through these cameras.
    for (const LayerEntry& entry : layers_)
        if (entry.layer3D && entry.layer3D->camera)
            entry.layer3D->camera->setScreenSize(screenSize);

    // Presses whose touch vanished without an end (input reset) are lifted without a click:
    // 3D ones first, UI ones before the UI's events, world ones silently.
    auto vanished = [&](const Press& p) { return !input.hasSerial(p.serial); };
    for (size_t i = 0; i < presses_.size();) {
        if (presses_[i].owner != PointerOwner::Layer3D || !vanished(presses_[i])) {
            ++i;
            continue;
        }
        SceneObject* target = presses_[i].target;
        // Erasing moves the next press into slot i, so i is not advanced. The target was copied
        // out beforehand.
        presses_.erase(presses_.begin() + static_cast<std::ptrdiff_t>(i));
        if (target) forBehaviours(*target, [](Behaviour& b) { b.onPointerUp(); });
    }

    // First the 3D layers and the owners of new touches, in the order the touches began.
    touches_.clear();
    for (const Touch& touch : input.touches()) {
        PointerTouch out{touch.fingerId, touch.serial,        touch.position,
                         touch.phase,    PointerOwner::World, sideOf(touch.position, screenSize),
                         false};
        Press* held = find(touch.serial);
        if (touch.phase == TouchPhase::Began && !held) {
            beginPress(touch, ui, physics, mainCamera, out);
        } else if (held && held->owner == PointerOwner::Layer3D) {
            out.owner = PointerOwner::Layer3D;
            out.overLayer = true;
            follow3D(touch, *held, physics, mainCamera);
        } else {
            // Whether the touch is over UI is asked anew each frame, but its owner stays the one
            // from the press. A touch past Began without a press is reported as the world's.
            out.overLayer = ui.hit(touch.position) != nullptr;
            if (held) out.owner = held->owner;
        }
        touches_.push_back(out);
    }

    // Then the UI, on what the 3D handlers left showing.
    for (size_t i = 0; i < presses_.size();) {
        if (!presses_[i].handler || !vanished(presses_[i])) {
            ++i;
            continue;
        }
        SceneObject* handler = presses_[i].handler;
        presses_.erase(presses_.begin() + static_cast<std::ptrdiff_t>(i));
        refreshPressed(*handler);
        UISystem::raise(*handler, PointerEventKind::Up);
    }
    const auto& touches = input.touches();
    for (size_t t = 0; t < touches.size(); ++t) {
        // touches_[t] below describes this same touch, which holds because the first pass pushed
        // exactly one entry per input touch, in order.
        const Touch& touch = touches[t];
        Press* press = find(touch.serial);
        if (touch.phase == TouchPhase::Began) {
            // Skips touches a 3D layer owns and presses that already have a handler. A press first
            // given to the world can still pass and become the UI's if an element now lies under
            // it.
            if (!press || press->owner == PointerOwner::Layer3D || press->handler) continue;
            SceneObject* handler = UISystem::handlerFor(ui.hit(touch.position));
            if (!handler) continue;
            press->owner = PointerOwner::Ui;
            press->handler = handler;
            press->inside = true;
            touches_[t].owner = PointerOwner::Ui;
            refreshPressed(*handler);
            UISystem::raise(*handler, PointerEventKind::Down);
            continue;
        }
        if (press && press->handler) followUi(touch, *press, ui);
    }

    // Whatever ended this frame owns nothing any more; vanished world touches neither.
    for (const PointerTouch& t : touches_)
        if (ending(t.phase)) forget(t.serial);
    // Also drops vanished UI presses that never found a handler, which the loop above leaves
    // alone.
    presses_.erase(std::remove_if(presses_.begin(), presses_.end(), vanished), presses_.end());
}

}  // namespace engine
