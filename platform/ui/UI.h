#pragma once
/// Screen-space UI: layers (Canvas roots) of rect-laid-out elements against a 1080 × 1920
/// reference, scaled to the screen. Images, texts and buttons; a pointer-event dispatcher on
/// any element; hit testing that reaches only the front-most element under the pointer. The
/// presses themselves belong to the pointer pipeline (platform/engine/PointerRouter.h), which
/// calls the element-side actions here (handlerFor, raise, click).
///
/// Layout: each element's RectTransform places it in its parent's rect (anchors as fractions
/// of the parent, offsets in reference units). An object's local scale (x, y) scales its rect
/// about its pivot, and everything under it. Canvases draw in `sortOrder`, children after
/// their parents and later siblings in front. Only objects active in the hierarchy are laid
/// out, drawn or hit. The engine lays out once per frame, after the updates; drawing and the
/// next frame's hit tests read that layout. The trees under the canvases (which objects, which
/// elements) are gathered once and kept until the scene's structure changes
/// (Scene::structureVersion); a frame's layout only places the elements of active objects.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetStore.h"
#include "platform/core/Component.h"
#include "platform/core/Types.h"
#include "platform/ui/TextAlign.h"

namespace engine {

class Scene;
class SceneObject;

/// Placement of an element inside its parent's rect, in reference units.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};  ///< fractions of the parent rect
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};          ///< fraction of this rect that sits at `anchoredPosition`
    Vec2 anchoredPosition{0.0f};     ///< offset of the pivot from the anchor reference point
    Vec2 sizeDelta{100.0f, 100.0f};  ///< size beyond the anchors' span

    /// Anchored at one point of the parent with a fixed size.
    static RectTransform at(Vec2 anchor, Vec2 position, Vec2 size) {
        RectTransform r;
        r.anchorMin = r.anchorMax = anchor;
        r.anchoredPosition = position;
        r.sizeDelta = size;
        return r;
    }
    /// Stretched over the whole parent.
    static RectTransform fill() {
        RectTransform r;
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.sizeDelta = {0, 0};
        return r;
    }
};

/// Root of a UI layer.
class Canvas : public Component {
public:
    int sortOrder = 0;
    std::unique_ptr<Component> clone() const override;
};

/// Places the active children of its object in cells of `cellSize` (reference units), left to
/// right and top to bottom from the top-left corner of the object's rect, `spacing` apart;
/// the children's own anchors and positions are not used.
class GridLayout : public Component {
public:
    Vec2 cellSize{200.0f, 200.0f};
    Vec2 spacing{0.0f, 0.0f};
    int columns = 2;
    std::unique_ptr<Component> clone() const override;
};

class UIElement : public Component {
public:
    RectTransform rect;
    /// Whether the element takes pointer hits (and so counts for "pointer over UI").
    bool raycastTarget = false;
    /// A disabled element keeps its place in the layout but is neither drawn nor hit.
    bool enabled = true;
    /// Screen rect in pixels (bottom-left origin) as of the last layout.
    const Rect& screenRect() const { return screenRect_; }
    /// Product of the x scales of this object and its ancestors at the last layout: texts and
    /// corner radii grow with a scaled button.
    float layoutScale() const { return layoutScale_; }

protected:
    void copyInto(UIElement& to) const {
        to.rect = rect;
        to.raycastTarget = raycastTarget;
        to.enabled = enabled;
    }

private:
    friend class UISystem;
    Rect screenRect_;
    float layoutScale_ = 1.0f;
};

class Image : public UIElement {
public:
    const Sprite* sprite = nullptr;  ///< null draws a flat rectangle of `color`
    ColorF color{1, 1, 1, 1};
    float cornerRadius = 0.0f;  ///< reference units; rounded panels and buttons
    std::unique_ptr<Component> clone() const override;
};

class Text : public UIElement {
public:
    void setText(std::string t) {
        text_ = std::move(t);
        ++version_;
    }
    const std::string& text() const { return text_; }
    /// Bumped on every change: the renderer rebuilds glyphs only when it moves.
    uint64_t version() const { return version_; }
    float fontSize = 64.0f;  ///< reference units
    ColorF color{1, 1, 1, 1};
    TextAlign align = TextAlign::Center;
    std::unique_ptr<Component> clone() const override;

private:
    std::string text_;
    uint64_t version_ = 0;
};

/// A clickable element. Listeners run in the order added when the button is clicked.
class Button : public UIElement {
public:
    Button() { raycastTarget = true; }
    void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    /// Runs the listeners, as a completed press does.
    void click();
    bool interactable = true;
    /// True while a pointer that went down on the button is still down and over it (for
    /// press looks); dragging off releases the look, dragging back in restores it.
    bool pressed() const { return pressed_; }
    /// Set by the pointer pipeline as presses come and go.
    void setPressed(bool pressed) { pressed_ = pressed; }
    /// A copy keeps its own list of the listeners (closures copied as they are).
    std::unique_ptr<Component> clone() const override;

private:
    friend class UISystem;
    std::vector<std::function<void()>> listeners_;
    bool pressed_ = false;
};

enum class PointerEventKind { Down, Up, Click, Exit };

/// Pointer events on an element (its object must carry a UIElement that is a raycast target):
/// a list of entries, each an event kind with its callback, raised in the order added.
/// Down when a pointer goes down on the element; Exit when a held pointer leaves it; Up on
/// release after a press on it (wherever the pointer is); Click when released over it.
class PointerEventDispatcher : public Component {
public:
    void add(PointerEventKind kind, std::function<void()> callback) {
        entries_.push_back({kind, std::move(callback)});
    }
    /// Runs the callbacks of `kind`. Entries added by a callback wait for the next event.
    void raise(PointerEventKind kind);
    std::unique_ptr<Component> clone() const override;

private:
    struct Entry {
        PointerEventKind kind;
        std::function<void()> callback;
    };
    std::vector<Entry> entries_;
};

class UISystem {
public:
    UISystem();
    /// The reference resolution layouts are authored against.
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;

    /// Lays out every active canvas for a screen of `screenSize` pixels.
    void layout(const Scene& scene, Vec2 screenSize);
    /// Screen pixels per reference unit.
    float scaleFactor() const { return scale_; }

    /// Front-most raycast target under `screenPos`, or nullptr (uses the last layout).
    UIElement* hit(Vec2 screenPos) const;
    /// Drawing order of the last layout, back to front.
    const std::vector<UIElement*>& drawList() const { return drawList_; }
    /// The part of the draw list that belongs to one root canvas.
    struct CanvasSpan {
        const SceneObject* root = nullptr;
        size_t begin = 0, end = 0;
    };
    /// One span per laid-out root canvas, back to front.
    const std::vector<CanvasSpan>& canvasSpans() const { return spans_; }
    /// The root canvas object of an element of the last layout.
    static const SceneObject* rootCanvasOf(const UIElement& e);

    /// The element a player sees as `name` now: of the last layout, active in the hierarchy
    /// and with an area, the front-most of that name, one that takes hits before a decoration.
    /// Null when none shows. Scripts, the built-in players and tests press its centre.
    const UIElement* visibleElement(std::string_view name) const;

    /// The object that takes a press on `e`: the nearest of its object and ancestors that
    /// carries a Button or a PointerEventDispatcher (so a raycast icon on a button still
    /// presses the button); nullptr when nobody handles it.
    static SceneObject* handlerFor(const UIElement* e);
    /// Raises `kind` on every dispatcher of `handler`, in component order.
    static void raise(SceneObject& handler, PointerEventKind kind);
    /// A completed press: the Buttons (when interactable) and dispatchers of `handler` in
    /// component order, so the authored order decides between a Button and a dispatcher.
    static void click(SceneObject& handler);

private:
    /// Gathers the canvases' trees from `scene` (when its structure changed).
    void gatherTrees(const Scene& scene);
    void gatherNode(SceneObject& obj);
    /// Places node `i` and its subtree; returns the index past the subtree. `cell`: the rect
    /// a grid gives the object instead of its own placement.
    size_t layoutNode(size_t i, Rect parentRect, Vec2 parentScale, const Rect* cell = nullptr);
    /// Places the children of node `i` in the cells of `grid`.
    void layoutGrid(size_t i, const GridLayout& grid, Rect rect, Vec2 scale);
    /// One object of a canvas tree, in depth-first order; `end` is the index past its subtree,
    /// its UI elements are elements_[firstElement, firstElement + elementCount).
    struct Node {
        SceneObject* object;
        uint32_t end;
        uint32_t firstElement;
        uint32_t elementCount;
        const GridLayout* grid;  ///< the object's grid, if it places its children in cells
    };
    struct Tree {
        SceneObject* root;
        const Canvas* canvas;
        uint32_t begin, end;  ///< its nodes
    };
    const Scene* gatheredScene_ = nullptr;
    uint64_t gatheredVersion_ = 0;
    std::vector<Node> nodes_;
    std::vector<UIElement*> elements_;
    std::vector<Tree> trees_;         ///< every root canvas, in scene order
    std::vector<const Tree*> order_;  ///< scratch of `layout`: the active ones by sort order

    float scale_ = 1.0f;
    std::vector<UIElement*> drawList_;
    std::vector<CanvasSpan> spans_;
};

}  // namespace engine
