/*
 * Turns a scene, its laid-out UI and the ordered layers into one RenderList. build() refreshes the
 * cached component pointers through gather() when the scene or its structure has changed, then
 * fills the lights, the world, the overlays and the listed layers in turn. For 3D content
 * collect() sorts items in per-pass scratch buffers, has addShadows() derive discs from the opaque
 * ones, and copies the buffers into the shared item array as index spans. tintGrid() must follow
 * the world's collection because it reads the finished world span.
 */
#include "platform/render/RenderList.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/assets/AssetStore.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"

namespace engine {

namespace {

Vec3 rgb(ColorF c) {
    return {c.r, c.g, c.b};
}

float maxComponent(ColorF c) {
    return std::max(c.r, std::max(c.g, c.b));
}

DrawCamera viewOf(const Camera& cam) {
    DrawCamera d;
    d.camera = &cam;
    d.view = cam.viewMatrix();
    d.proj = cam.projectionMatrix();
    d.position = cam.object().position();
    d.viewport = cam.viewport;
    d.background = cam.background;
    // Distance fades to a violet dusk tinted by the sky.
    const Vec3 fog = glm::mix(rgb(cam.background), Vec3(0.13f, 0.05f, 0.26f), 0.8f);
    d.fog = {fog.x, fog.y, fog.z, 1.0f};
    // A far clip of 100 gives 1/55, about 0.018; the floor of 1 avoids dividing by zero for a tiny
    // far clip.
    d.fogDensity = 1.0f / std::max(cam.farClip * 0.55f, 1.0f);
    return d;
}

/// Stable insertion of the last element (std::stable_sort may allocate a buffer).
template <class Less>
void insertLast(std::vector<DrawItem>& v, Less less) {
    // Needs a non-empty vector whose other elements are already sorted. Stopping at the first
    // element that is not greater leaves equal items in the order they were added.
    for (size_t i = v.size() - 1; i > 0; --i) {
        if (!less(v[i], v[i - 1])) break;
        std::swap(v[i - 1], v[i]);
    }
}

}  // namespace

glm::mat4 DrawItem::model() const {
    return glm::scale(place, scale);
}

const DrawLayer* RenderList::world() const {
    for (const DrawLayer& l : layers)
        if (l.kind == DrawLayer::Kind::World) return &l;
    return nullptr;
}

// The raw component pointers and layer roots kept here hold only while structureVersion() stays
// the same. Inactive objects are gathered too, since activity can change without a new gather and
// is tested in each frame.
void RenderListBuilder::gather(const Scene& scene) {
    scene_ = &scene;
    version_ = scene.structureVersion();
    drawables_.clear();
    lights_.clear();
    grid_ = nullptr;
    size_t shadows = 0;
    for (const auto& owned : scene.objects()) {
        const SceneObject& obj = *owned;
        Drawable d{&obj,
                   obj.get<MeshRenderer>(),
                   obj.get<SpriteRenderer>(),
                   obj.get<TextMesh>(),
                   obj.get<ContactShadow>(),
                   obj.get<DrawLook>(),
                   nullptr};
        if (d.mesh || d.sprite || d.text) {
            d.layerRoot = layer3DRootOf(obj);
            drawables_.push_back(d);
            if (d.shadow) ++shadows;
        }
        if (obj.get<Light>()) lights_.push_back(&obj);
        // The first grid in scene order wins, even when it is inactive.
        if (!grid_) grid_ = obj.get<GroundGrid>();
    }
    // Room for every item a frame can make, so that frames do not allocate.
    const size_t n = drawables_.size();
    for (auto& pass : scratch_) pass.reserve(n + shadows);
    overlays_.reserve(n);
}

// Collects the objects whose Layer3D root is exactly `root`, null meaning the world, so an object
// lands in one layer only. The scratch buffers are shared by all layers and hold nothing of value
// between calls.
void RenderListBuilder::collect(const SceneObject* root, const DrawCamera& cam, AssetStore& assets,
                                RenderList& out, DrawLayer& layer) {
    for (auto& pass : scratch_) pass.clear();
    auto& opaque = scratch_[static_cast<int>(DrawPass::Opaque)];
    auto& blended = scratch_[static_cast<int>(DrawPass::Blended)];
    auto& sprites = scratch_[static_cast<int>(DrawPass::Sprite)];
    auto& texts = scratch_[static_cast<int>(DrawPass::Text)];
    for (const Drawable& d : drawables_) {
        if (d.layerRoot != root || !d.object->activeInHierarchy()) continue;
        const SceneObject& obj = *d.object;
        DrawItem item;
        item.object = &obj;
        const Vec3 pos = obj.position();
        item.rotation = obj.rotation();
        // Scale is kept out of `place` so that a DrawLook can change the size alone and
        // addShadows() can read a box's extents directly.
        item.place = glm::translate(glm::mat4(1.0f), pos) * glm::mat4_cast(item.rotation);
        item.scale = obj.lossyScale();
        const Vec3 toCamera = pos - cam.position;
        // The squared distance sorts the same way as the distance and saves a square root.
        item.depth = glm::dot(toCamera, toCamera);
        if (d.mesh && d.mesh->visible) {
            // A copy, so that the look applied below does not leak into a sprite or text on the
            // same object.
            DrawItem m = item;
            m.mesh = d.mesh->mesh;
            m.material = d.mesh->drawMaterial();
            m.shadow = d.shadow;
            m.color = m.material ? m.material->color : ColorF{1, 1, 1, 1};
            if (const DrawLook* look = d.look) {
                // Where the rules put it stays in `depth` and casts the shadow (addShadows).
                if (look->offset != Vec3(0.0f))
                    m.place = glm::translate(glm::mat4(1.0f), look->offset) * m.place;
                m.scale *= look->scale;
                // This changes the drawn colour only: the choice between blended and opaque below
                // goes by the material's own alpha.
                if (look->recolor) m.color = look->color;
                m.outline = look->outline;
                m.core = look->core;
                m.shadowOpacity = look->shadowOpacity;
            }
            if (m.material && !m.material->texture.empty())
                m.sprite = assets.sprite(m.material->texture);
            (m.material && m.material->color.a < 0.999f ? blended : opaque).push_back(m);
        }
        if (d.sprite && !d.sprite->screenOverlay) {
            DrawItem s = item;
            s.sprite = d.sprite->sprite;
            s.color = d.sprite->color;
            s.sortingOrder = d.sprite->sortingOrder;
            // Without a sprite the quad counts as 1 × 1 world units before the object's scale.
            const Vec2 size = s.sprite ? s.sprite->worldSize() : Vec2(1.0f);
            s.scale = obj.lossyScale() * Vec3(size.x, size.y, 1.0f);
            sprites.push_back(s);
            // By sorting order, then back to front.
            insertLast(sprites, [](const DrawItem& a, const DrawItem& b) {
                return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder
                                                        : a.depth > b.depth;
            });
        }
        if (d.text) {
            DrawItem t = item;
            t.text = d.text;
            t.color = d.text->color;
            texts.push_back(t);
        }
    }
    // Front to back: fewer shaded fragments on a software rasteriser.
    std::sort(opaque.begin(), opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });
    // Far items come first so that nearer ones blend over them. std::sort is not stable, so equal
    // depths may come out in either order.
    std::sort(blended.begin(), blended.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    // Has to run after the opaque buffer is filled and before the buffers are copied out below.
    addShadows();

    layer.camera = cam;
    for (int p = 0; p < static_cast<int>(DrawPass::kCount); ++p) {
        // Spans are indices rather than pointers because the insert may reallocate. Starting at 10
        // items, 5 opaque and 2 shadows give the spans 10 to 15 and 15 to 17.
        layer.passes[p].begin = static_cast<uint32_t>(out.items.size());
        out.items.insert(out.items.end(), scratch_[p].begin(), scratch_[p].end());
        layer.passes[p].end = static_cast<uint32_t>(out.items.size());
    }
}

// Gives each opaque caster one disc on the highest cube top under its centre. Both casters and
// receivers come from the opaque pass, so a translucent mesh neither casts nor catches a shadow.
// The cost is casters times opaque items.
void RenderListBuilder::addShadows() {
    const auto& opaque = scratch_[static_cast<int>(DrawPass::Opaque)];
    auto& shadows = scratch_[static_cast<int>(DrawPass::Shadow)];
    const glm::mat4 flat = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), Vec3(1, 0, 0));
    for (const DrawItem& caster : opaque) {
        const ContactShadow* look = caster.shadow;
        if (!look) continue;
        // From where the object is, not where a DrawLook draws it.
        const Vec3 p = caster.object->position();
        // Half the height of a unit mesh; with the centre's y it gives the caster's underside.
        const float radius = 0.5f * caster.object->lossyScale().y;
        float top = -1e9f, width = 0.0f;
        for (const DrawItem& box : opaque) {
            if (box.mesh != MeshKind::Cube) continue;
            // The receiving box is taken where it is drawn, DrawLook included, and its extents are
            // read as axis-aligned.
            const Vec3 c(box.place[3]);
            const Vec3 h = box.scale * 0.5f;
            if (std::abs(p.x - c.x) > h.x || std::abs(p.z - c.z) > h.z) continue;
            // Tops above the caster's centre are passed over, which also keeps an unshifted cube
            // from receiving its own shadow. Of the remaining tops the highest wins.
            if (c.y + h.y > p.y || c.y + h.y <= top) continue;
            top = c.y + h.y;
            width = 2.0f * h.x;
        }
        // The start value is still there, so no cube lies below and no disc is made.
        if (top < -1e8f) continue;
        const float height = std::max(p.y - radius - top, 0.0f);
        // The disc grows with height but is capped by the box's x width. With radius 0.5, size 2,
        // growth 0.5 and height 1.5 it would be 1.75; on a box 1.5 wide with fit 1 it becomes 1.5.
        const float size =
            std::min(radius * look->size * (1.0f + look->growth * height), width * look->fit);
        DrawItem s;
        // The lift of 0.01 keeps the disc from fighting with the box's top face for depth.
        s.place = glm::translate(glm::mat4(1.0f), Vec3(p.x, top + 0.01f, p.z)) * flat;
        s.scale = Vec3(size, size, 1.0f);
        s.color = look->color;
        // At height 0 the exponential is 1 and the opacity is full; with fade 1 and height 1.5
        // about 22 % is left.
        s.color.a = look->opacity * std::exp(-look->fade * height) * caster.shadowOpacity;
        s.depth = caster.depth;
        shadows.push_back(s);
    }
}

// Moves the tint towards the mean colour of the world's neon meshes. The caller makes sure that
// grid_ is set.
void RenderListBuilder::tintGrid(const RenderList& out, const DrawLayer& world, double seconds) {
    const GroundGrid& g = *grid_;
    Vec3 sum(0.0f);
    float weight = 0.0f;
    for (const DrawItem* m = out.begin(world, DrawPass::Opaque);
         m != out.end(world, DrawPass::Opaque); ++m) {
        if (!m->material || m->material->shader != ShaderKind::Neon) continue;
        const float strength = maxComponent(m->material->emission);
        // Weighted by volume times squared emission: of two unit cubes with emission 1 and 2, the
        // second supplies 4/5 of the colour.
        const float w = m->scale.x * m->scale.y * m->scale.z * strength * strength;
        sum += rgb(m->color) * w;
        weight += w;
    }
    Vec3 target = weight > 0.0f ? sum / weight : rgb(g.idle);
    const float peak = std::max(target.r, std::max(target.g, target.b));
    // Brightens a dim colour but never darkens one. A peak of 0.2 with minPeak 0.5 asks for 2.5
    // times; a maxBoost of 2 stops it at 0.4. Near-black is left alone to avoid a huge quotient,
    // and the inner max keeps the clamp's bounds in order.
    if (peak > 1e-3f) target *= std::clamp(g.minPeak / peak, 1.0f, std::max(g.maxBoost, 1.0f));
    target = glm::mix(target, rgb(g.wash), g.washAmount);
    // The first tint is taken at once, so the grid does not fade in from black.
    if (!tintSeeded_ || g.follow >= 1.0f) {
        tint_ = target;
        tintSeeded_ = true;
        return;
    }
    // `follow` is per 1/60 s: a frame of any length covers the share that many sixtieths do.
    const double keep = std::pow(1.0 - static_cast<double>(std::max(g.follow, 0.0f)),
                                 std::max(seconds, 0.0) * 60.0);
    tint_ = glm::mix(tint_, target, static_cast<float>(1.0 - keep));
}

void RenderListBuilder::build(const Scene& scene, const UISystem& ui,
                              const std::vector<LayerEntry>& layers, const Camera* mainCamera,
                              AssetStore& assets, double seconds, RenderList& out) {
    // The address is compared as well, since two scenes may carry the same version number.
    if (&scene != scene_ || scene.structureVersion() != version_) {
        gather(scene);
        // A drawable yields at most a mesh, a sprite and a text; the scratch capacity on top
        // leaves room for the shadows.
        out.items.reserve(3 * drawables_.size() + scratch_[0].capacity());
        out.layers.reserve(layers.size() + 8);
    }
    out.items.clear();
    out.uiItems.clear();
    out.layers.clear();
    if (out.uiItems.capacity() < ui.drawList().size()) out.uiItems.reserve(ui.drawList().size());
    if (out.layers.capacity() < layers.size() + 2) out.layers.reserve(layers.size() + 8);

    out.lightCount = 0;
    for (const SceneObject* obj : lights_) {
        if (out.lightCount == RenderList::kMaxLights) break;
        // Inactive lights are skipped before a slot is taken, so they do not use up the limit.
        if (!obj->activeInHierarchy()) continue;
        const Light& l = *obj->get<Light>();
        DrawLight& d = out.lights[out.lightCount++];
        // The w component tells the two apart: 0 for the object's rotated +z axis, 1 for a
        // position.
        d.position = l.directional ? glm::vec4(obj->rotation() * Vec3(0, 0, 1), 0.0f)
                                   : glm::vec4(obj->position(), 1.0f);
        d.color = rgb(l.color) * l.intensity;
        d.range = std::max(l.range, 1e-3f);
    }

    // Without an active main camera there is no world layer, the clear colour is black and the
    // backdrop is not written.
    const bool haveCamera = mainCamera && mainCamera->object().activeInHierarchy();
    out.clear = haveCamera ? mainCamera->background : ColorF{0, 0, 0, 1};
    DrawCamera main;
    if (haveCamera) {
        main = viewOf(*mainCamera);
        DrawLayer world;
        world.kind = DrawLayer::Kind::World;
        collect(nullptr, main, assets, out, world);
        out.backdrop.sky = main.background;
        if (grid_ && grid_->object().activeInHierarchy()) {
            tintGrid(out, world, seconds);
            out.backdrop.grid = tint_;
            out.backdrop.groundY = grid_->groundY;
        } else {
            // Puts the grid's colour and height back to their defaults, which wipes the sky as
            // well, so it is set again.
            out.backdrop = Backdrop{};
            out.backdrop.sky = main.background;
        }
        out.layers.push_back(world);
    }

    // Screen overlays, whatever layer they sit in, by sorting order (ties in scene order).
    DrawLayer overlays;
    overlays.kind = DrawLayer::Kind::Overlays;
    // The world's sprites are already copied into `out`, so their buffer can be reused here.
    auto& sprites = scratch_[static_cast<int>(DrawPass::Sprite)];
    sprites.clear();
    for (const Drawable& d : drawables_) {
        if (!d.sprite || !d.sprite->screenOverlay || d.sprite->color.a <= 0.0f) continue;
        if (!d.object->activeInHierarchy()) continue;
        DrawItem s;
        s.object = d.object;
        s.sprite = d.sprite->sprite;
        s.color = d.sprite->color;
        s.color.a = std::min(s.color.a, 1.0f);  // fades overshoot a little past 1
        s.sortingOrder = d.sprite->sortingOrder;
        sprites.push_back(s);
        insertLast(sprites, [](const DrawItem& a, const DrawItem& b) {
            return a.sortingOrder < b.sortingOrder;
        });
    }
    DrawLayer::Span& span = overlays.passes[static_cast<int>(DrawPass::Sprite)];
    span.begin = static_cast<uint32_t>(out.items.size());
    out.items.insert(out.items.end(), sprites.begin(), sprites.end());
    span.end = static_cast<uint32_t>(out.items.size());
    // The unused passes become empty spans, so begin() and end() meet for each of them.
    for (auto& pass : overlays.passes)
        if (&pass != &span) pass.begin = pass.end = span.begin;
    out.layers.push_back(overlays);

    for (const LayerEntry& entry : layers) {
        DrawLayer layer;
        layer.root = entry.root;
        layer.sortOrder = entry.sortOrder;
        if (entry.layer3D) {
            const Camera* cam = entry.layer3D->camera ? entry.layer3D->camera : mainCamera;
            // A 3D layer whose camera is missing or inactive is left out altogether.
            if (!cam || !cam->object().activeInHierarchy()) continue;
            layer.kind = DrawLayer::Kind::Layer3D;
            // `main` is filled only when haveCamera holds, so both conditions are needed before
            // reusing it.
            collect(entry.root, cam == mainCamera && haveCamera ? main : viewOf(*cam), assets, out,
                    layer);
            out.layers.push_back(layer);
            continue;
        }
        layer.kind = DrawLayer::Kind::Canvas;
        layer.ui.begin = static_cast<uint32_t>(out.uiItems.size());
        const LayerFade* fade = entry.root->get<LayerFade>();
        const float opacity = fade ? std::clamp(fade->opacity, 0.0f, 1.0f) : 1.0f;
        // Spans are matched by root; an entry without one still becomes a layer, with an empty
        // `ui` span.
        for (const UISystem::CanvasSpan& cs : ui.canvasSpans()) {
            if (cs.root != entry.root) continue;
            for (size_t i = cs.begin; i < cs.end; ++i) {
                const UIElement* el = ui.drawList()[i];
                if (!el->enabled || !el->object().activeInHierarchy()) continue;
                const float scale = ui.scaleFactor() * el->layoutScale();
                UiItem item;
                item.rect = el->screenRect();
                if (const auto* img = dynamic_cast<const Image*>(el)) {
                    if (img->color.a <= 0.0f) continue;
                    item.kind = UiItem::Kind::Image;
                    item.color = img->color;
                    item.sprite = img->sprite;
                    item.cornerRadius = img->cornerRadius * scale;
                } else if (const auto* txt = dynamic_cast<const Text*>(el)) {
                    if (txt->text().empty() || txt->color.a <= 0.0f) continue;
                    item.kind = UiItem::Kind::Text;
                    item.color = txt->color;
                    item.text = txt;
                    // Font size 24 at scale 1.5 gives 36 pixels; a size that rounds to 0 is raised
                    // to 1.
                    item.pixelSize =
                        std::max(1, static_cast<int>(std::lround(txt->fontSize * scale)));
                } else {
                    continue;
                }
                // Applied after the alpha tests above, so a canvas faded to 0 still lists its
                // elements, with alpha 0.
                item.color.a *= opacity;
                out.uiItems.push_back(item);
            }
        }
        layer.ui.end = static_cast<uint32_t>(out.uiItems.size());
        for (auto& pass : layer.passes) pass.begin = pass.end = 0;
        out.layers.push_back(layer);
    }
}

// Reads only the layers' spans and the UI items' kinds. Canvas and Layer3D entries must have a
// root that is still alive, as its name is copied here.
std::vector<DrawLayerSummary> summarize(const RenderList& list) {
    std::vector<DrawLayerSummary> out;
    out.reserve(list.layers.size());
    for (const DrawLayer& l : list.layers) {
        DrawLayerSummary s;
        switch (l.kind) {
            case DrawLayer::Kind::World:
                s.layer = "world";
                s.kind = "world";
                break;
            case DrawLayer::Kind::Overlays:
                s.layer = "overlays";
                s.kind = "overlays";
                break;
            case DrawLayer::Kind::Canvas:
                s.layer = l.root->name();
                s.kind = "canvas";
                break;
            case DrawLayer::Kind::Layer3D:
                s.layer = l.root->name();
                s.kind = "layer3D";
                break;
        }
        s.opaque = static_cast<int>(l.pass(DrawPass::Opaque).size());
        s.shadows = static_cast<int>(l.pass(DrawPass::Shadow).size());
        s.blended = static_cast<int>(l.pass(DrawPass::Blended).size());
        s.sprites = static_cast<int>(l.pass(DrawPass::Sprite).size());
        s.texts = static_cast<int>(l.pass(DrawPass::Text).size());
        for (uint32_t i = l.ui.begin; i < l.ui.end; ++i)
            ++(list.uiItems[i].kind == UiItem::Kind::Image ? s.images : s.uiTexts);
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace engine
