#pragma once
/// The frame's draw data: what the scene looks like at the end of a frame, as flat lists of
/// draw items per layer in the order they are drawn. Built without GL, on game time (after the
/// updates and the UI layout), from the scene, the UI layout and the layers the pointer router
/// keeps; the GL backend (platform/render/gl/) only uploads and issues it, and headless builds
/// the same list, so tests and the state dump read what would be drawn.
///
/// Collection, sorting, layers, the contact shadows (ContactShadow), the ground grid's tint
/// (GroundGrid) and drawing-only looks (DrawLook) are decided here; the game authors those
/// looks as components. Items point into
/// the scene (materials, sprites, texts) and the asset store: a list is read before the scene
/// next changes. Building allocates nothing once its buffers have grown to the scene's size.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/core/Types.h"
#include "platform/render/LayerOrder.h"
#include "platform/render/Renderers.h"
#include "platform/ui/UI.h"

namespace engine {

class AssetStore;
class Scene;

/// How a layer's 3D items are seen.
struct DrawCamera {
    const Camera* camera = nullptr;
    glm::mat4 view{1.0f}, proj{1.0f};
    Vec3 position{0.0f};
    Rect viewport{0.0f, 0.0f, 1.0f, 1.0f};  ///< fractions of the screen
    ColorF background{0, 0, 0, 1};
    ColorF fog{0, 0, 0, 1};  ///< what distance fades to
    float fogDensity = 0.0f;
};

/// What the meshes of a pass do with blending; the backend's passes, in drawing order.
enum class DrawPass : uint8_t {
    Opaque,   ///< meshes, front to back (also what the glow pass draws)
    Shadow,   ///< contact shadows: soft discs, premultiplied
    Blended,  ///< translucent meshes, back to front
    Sprite,   ///< world sprites by sorting order, then back to front; premultiplied
    Text,     ///< 3D texts in scene order
    kCount
};

/// One 3D thing to draw: a unit mesh or quad placed by `place` and scaled by `scale`, so its
/// model matrix is glm::scale(place, scale).
struct DrawItem {
    const SceneObject* object = nullptr;  ///< what it was made from; null for a shadow
    glm::mat4 place{1.0f};                ///< translation and rotation
    Vec3 scale{1.0f};                     ///< a sprite's world size included
    Quat rotation{1, 0, 0, 0};            ///< the object's; neon lines run along its box
    MeshKind mesh = MeshKind::Quad;
    const Material* material = nullptr;  ///< Opaque/Blended; null: the default material
    const Sprite* sprite = nullptr;      ///< the material's texture, or the sprite drawn
    ColorF color{1, 1, 1, 1};            ///< Shadow, Sprite, Text; meshes: the material's as drawn
    ColorF outline{0, 0, 0, 0};          ///< meshes: the silhouette ring (DrawLook)
    float core = 0.0f;                   ///< meshes: the hot core (DrawLook)
    float shadowOpacity = 1.0f;          ///< Opaque: times its shadow's opacity
    const TextMesh* text = nullptr;      ///< Text: drawn `characterSize` units per em
    const ContactShadow* shadow = nullptr;  ///< Opaque: the shadow the object casts
    int sortingOrder = 0;                   ///< Sprite
    float depth = 0.0f;                     ///< squared distance to the camera
    glm::mat4 model() const;
};

/// One UI element in screen pixels (bottom-left origin), as laid out at the end of the frame.
struct UiItem {
    enum class Kind : uint8_t { Image, Text } kind = Kind::Image;
    Rect rect;
    ColorF color{1, 1, 1, 1};
    const Sprite* sprite = nullptr;  ///< Image; null: a flat rectangle
    float cornerRadius = 0.0f;       ///< Image: pixels
    const Text* text = nullptr;      ///< Text: the element (its text, version and alignment)
    int pixelSize = 0;               ///< Text: the em size in pixels
};

/// The sky and the ground grid behind the world's meshes.
struct Backdrop {
    ColorF sky{0, 0, 0, 1};  ///< the top of the sky (the camera's background)
    Vec3 grid{0.8f, 0.25f, 1.0f};
    float groundY = -6.0f;
};

struct DrawLight {
    glm::vec4 position{0.0f};  ///< w 0: a direction the light shines from
    Vec3 color{0.0f};          ///< times intensity
    float range = 1.0f;
};

struct DrawLayer {
    enum class Kind : uint8_t {
        World,     ///< everything outside a 3D layer, through the main camera, with the backdrop
        Overlays,  ///< screen-covering sprites (items of pass Sprite, `place` unused)
        Canvas,    ///< a UI canvas: `ui`
        Layer3D,   ///< a 3D layer, over everything behind it
    } kind = Kind::World;
    const SceneObject* root = nullptr;  ///< Canvas and Layer3D
    int sortOrder = 0;
    DrawCamera camera;  ///< World and Layer3D
    struct Span {
        uint32_t begin = 0, end = 0;
        uint32_t size() const { return end - begin; }
    };
    Span passes[static_cast<int>(DrawPass::kCount)];  ///< into RenderList::items
    Span ui;                                          ///< into RenderList::uiItems
    const Span& pass(DrawPass p) const { return passes[static_cast<int>(p)]; }
};

struct RenderList {
    static constexpr int kMaxLights = 4;
    /// Back to front: World (when the main camera is active), Overlays, then the canvases and
    /// 3D layers by sort order, as touches are routed front to back.
    std::vector<DrawLayer> layers;
    std::vector<DrawItem> items;
    std::vector<UiItem> uiItems;
    Backdrop backdrop;
    DrawLight lights[kMaxLights];  ///< the first active lights in scene order
    int lightCount = 0;
    ColorF clear{0, 0, 0, 1};  ///< the screen before anything: the main camera's background

    const DrawLayer* world() const;
    /// Items of one pass of a layer.
    const DrawItem* begin(const DrawLayer& l, DrawPass p) const {
        return items.data() + l.pass(p).begin;
    }
    const DrawItem* end(const DrawLayer& l, DrawPass p) const {
        return items.data() + l.pass(p).end;
    }
};

/// Builds a RenderList each frame. Keeps what carries over between frames: the drawable
/// objects of the scene (found again only when its structure changes) and the grid's tint.
class RenderListBuilder {
public:
    /// `layers`: the active canvases and 3D layers back to front (LayerCollector), as the
    /// router collected them. `seconds`: the frame's unscaled time, for what follows slowly.
    void build(const Scene& scene, const UISystem& ui, const std::vector<LayerEntry>& layers,
               const Camera* mainCamera, AssetStore& assets, double seconds, RenderList& out);

private:
    struct Drawable {
        const SceneObject* object;
        const MeshRenderer* mesh;
        const SpriteRenderer* sprite;
        const TextMesh* text;
        const ContactShadow* shadow;
        const DrawLook* look;
        const SceneObject* layerRoot;  ///< its Layer3D root; null: the world
    };
    void gather(const Scene& scene);
    void collect(const SceneObject* root, const DrawCamera& cam, AssetStore& assets,
                 RenderList& out, DrawLayer& layer);
    void addShadows();
    void tintGrid(const RenderList& out, const DrawLayer& world, double seconds);

    const Scene* scene_ = nullptr;
    uint64_t version_ = 0;
    std::vector<Drawable> drawables_;
    std::vector<const SceneObject*> overlays_;
    std::vector<const SceneObject*> lights_;
    const GroundGrid* grid_ = nullptr;
    std::vector<DrawItem> scratch_[static_cast<int>(DrawPass::kCount)];
    Vec3 tint_{0.0f};
    bool tintSeeded_ = false;
};

/// The summary of a list: per layer, in drawing order, its kind, root and item counts.
struct DrawLayerSummary {
    std::string layer;  ///< "world", "overlays", or the root object's name
    const char* kind;   ///< "world", "overlays", "canvas", "layer3D"
    int opaque = 0, shadows = 0, blended = 0, sprites = 0, texts = 0, images = 0, uiTexts = 0;
};
std::vector<DrawLayerSummary> summarize(const RenderList& list);

}  // namespace engine
