#pragma once
/// What the renderer draws, as plain components: meshes with materials, sprites and 3D text.
/// The renderer only reads these; game code writes them. Nothing here touches GL.

#include <memory>
#include <optional>
#include <string>

#include "platform/assets/AssetStore.h"
#include "platform/core/Component.h"
#include "platform/core/Types.h"

namespace engine {

enum class MeshKind { Cube, Sphere, Quad };

/// A unit mesh (cube 1×1×1, sphere of diameter 1, quad 1×1 in x-y) scaled by the object.
class MeshRenderer : public Component {
public:
    explicit MeshRenderer(MeshKind mesh = MeshKind::Cube) : mesh(mesh) {}
    MeshKind mesh;
    bool visible = true;

    /// A shared asset material; not owned.
    void setSharedMaterial(const Material* m) {
        shared_ = m;
        instance_.reset();
    }
    const Material* sharedMaterial() const { return shared_; }
    /// This renderer's own copy of its material, made on first use; changes affect no other
    /// object. Later `setSharedMaterial` calls drop the copy.
    Material& material();
    /// The material to draw: the own copy if there is one, else the shared one (may be null).
    const Material* drawMaterial() const { return instance_ ? instance_.get() : shared_; }

private:
    const Material* shared_ = nullptr;
    std::unique_ptr<Material> instance_;
};

/// A sprite drawn as a quad in the object's x-y plane, centred, at sprite->worldSize() × scale.
/// `screenOverlay` sprites are drawn over the 3D scene and under the UI, covering the view.
class SpriteRenderer : public Component {
public:
    const Sprite* sprite = nullptr;
    ColorF color{1, 1, 1, 1};
    bool screenOverlay = false;
    int sortingOrder = 0;
    /// Half the sprite's size at scale 1 (the x/y extents of its bounds), in world units.
    Vec2 boundsExtents() const;
};

/// Flat text drawn in the world, facing -z of its object, `characterSize` world units high.
class TextMesh : public Component {
public:
    std::string text;
    ColorF color{1, 1, 1, 1};
    float characterSize = 1.0f;
};

class Camera;

/// Root of a 3D layer: the objects under it are drawn and tapped as one layer, stacked with
/// the UI canvases by `sortOrder` (higher is in front; ties keep scene order), instead of as
/// part of the world behind every layer. Its colliders should use their own collision layer.
class Layer3D : public Component {
public:
    int sortOrder = 0;
    Camera* camera = nullptr;  ///< null: seen (and picked) through the main camera
    int collisionLayer = 0;    ///< the collision layer its pick shapes use
    /// While active, it takes every new touch on the screen, hit or not: nothing behind hears
    /// a touch while a modal menu is up.
    bool modal = false;
};

/// A soft round shadow cast straight down onto the top of the highest opaque box (a cube
/// mesh) of the object's layer under the object's centre; it grows and fades as the object
/// rises. The object must draw an opaque mesh; its radius is half its y scale.
class ContactShadow : public Component {
public:
    float size = 3.0f;     ///< the disc's diameter on the surface, in radii of the object
    float growth = 0.0f;   ///< the diameter grows by this fraction per world unit of height
    float fit = 1.0f;      ///< at most this share of the receiving box's width
    float opacity = 0.5f;  ///< on the surface
    float fade = 1.0f;     ///< opacity falls as exp(-fade × height)
    ColorF color{0, 0, 0, 1};
    std::unique_ptr<Component> clone() const override;
};

/// The ground grid under the sky of the world seen through the main camera (on any object of
/// the world). Its colour leans towards the opaque neon meshes of the world, each weighted by
/// its volume times its glow squared, and follows them slowly.
class GroundGrid : public Component {
public:
    float groundY = -6.0f;
    ColorF idle{0.5f, 0.5f, 0.5f, 1.0f};  ///< the colour while nothing glows
    /// The target is brightened until its brightest channel reaches `minPeak`, by at most
    /// `maxBoost` times, then mixed `washAmount` of the way towards `wash`.
    float minPeak = 0.0f;
    float maxBoost = 1.0f;
    ColorF wash{1, 1, 1, 1};
    float washAmount = 0.0f;
    /// The share of the way to the target covered per 1/60 s of unscaled time; 1 follows at
    /// once.
    float follow = 1.0f;
    std::unique_ptr<Component> clone() const override;
};

/// Drawing-only changes a game look makes to its object: where and how large its mesh is
/// drawn, the colour it is drawn in, and, on a lit mesh, a ring at its silhouette and a hot
/// core. The object's transform and material, which the rules see, stay as they are; its
/// contact shadow still falls from where the object is, at `shadowOpacity` of its strength.
class DrawLook : public Component {
public:
    Vec3 offset{0.0f};           ///< added to the drawn position, world units
    float scale = 1.0f;          ///< times the drawn size
    float shadowOpacity = 1.0f;  ///< times the contact shadow's opacity
    bool recolor = false;        ///< draw in `color` instead of the material's colour
    ColorF color{1, 1, 1, 1};
    ColorF outline{0, 0, 0, 0};  ///< the silhouette ring's colour; a: how strongly (0: none)
    float core = 0.0f;           ///< how far the centre facing the camera is lifted to white
    std::unique_ptr<Component> clone() const override;
};

/// On a UI canvas's root: the whole canvas is drawn at `opacity` of its own (a drawing-only
/// fade; its elements are laid out, counted and touched as ever).
class LayerFade : public Component {
public:
    float opacity = 1.0f;
    std::unique_ptr<Component> clone() const override;
};

/// A point light with a colour; the renderer uses the first few it finds.
class Light : public Component {
public:
    ColorF color{1, 1, 1, 1};
    float intensity = 1.0f;
    float range = 30.0f;
    bool directional = false;
};

}  // namespace engine
