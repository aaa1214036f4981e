/*
 * Turns the canvas trees of a scene into a flat, back-to-front list of elements with pixel rects,
 * finds elements in that list for pointers and scripts, and runs the callbacks of presses. layout
 * regathers the trees only when the scene or its structure version differs, orders the active root
 * canvases and walks each tree depth first, filling the draw list and one span per canvas. hit and
 * visibleElement read that list from its end, so they need a layout first. Nodes sit in one array
 * where each knows the end of its subtree, which lets the walk step over whole branches.
 */
#include "platform/ui/UI.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace engine {

namespace {

/// Places `rt` inside `parent` (pixels); offsets are reference units times `scale` (pixels
/// per unit in the parent's space); `own` is the object's local scale, applied about the pivot.
Rect place(const RectTransform& rt, const Rect& parent, Vec2 scale, Vec2 own) {
    // In a 1080 × 1920 parent at the origin with scale 1, a default RectTransform has lo and hi
    // both at (540, 960) and its corner at (490, 910). With an own scale of 2 the extent is 200
    // and the corner (440, 860), while the pivot stays at (540, 960).
    const Vec2 origin{parent.x, parent.y};
    const Vec2 size{parent.width, parent.height};
    const Vec2 lo = origin + rt.anchorMin * size;
    const Vec2 hi = origin + rt.anchorMax * size;
    const Vec2 extent = ((hi - lo) + rt.sizeDelta * scale) * own;
    const Vec2 pivotAt = lo + (hi - lo) * rt.pivot + rt.anchoredPosition * scale;
    const Vec2 corner = pivotAt - extent * rt.pivot;
    return {corner.x, corner.y, extent.x, extent.y};
}

bool hasCanvasAncestor(const SceneObject& obj) {
    for (const SceneObject* o = obj.parent(); o; o = o->parent())
        if (o->get<Canvas>()) return true;
    return false;
}

}  // namespace

std::unique_ptr<Component> Canvas::clone() const {
    auto c = std::make_unique<Canvas>();
    c->sortOrder = sortOrder;
    return c;
}

std::unique_ptr<Component> GridLayout::clone() const {
    auto g = std::make_unique<GridLayout>();
    g->cellSize = cellSize;
    g->spacing = spacing;
    g->columns = columns;
    return g;
}

std::unique_ptr<Component> Image::clone() const {
    auto i = std::make_unique<Image>();
    copyInto(*i);
    i->sprite = sprite;
    i->color = color;
    i->cornerRadius = cornerRadius;
    return i;
}

std::unique_ptr<Component> Text::clone() const {
    auto t = std::make_unique<Text>();
    copyInto(*t);
    // Through setText, so the copy's version moves from 0 to 1; the source's version is not
    // carried over.
    t->setText(text_);
    t->fontSize = fontSize;
    t->color = color;
    t->align = align;
    return t;
}

std::unique_ptr<Component> Button::clone() const {
    auto b = std::make_unique<Button>();
    copyInto(*b);
    // pressed_ is left out: a copy starts unpressed even when its source is held down.
    b->listeners_ = listeners_;
    b->interactable = interactable;
    return b;
}

std::unique_ptr<Component> PointerEventDispatcher::clone() const {
    auto d = std::make_unique<PointerEventDispatcher>();
    d->entries_ = entries_;
    return d;
}

void PointerEventDispatcher::raise(PointerEventKind kind) {
    // Copies: a callback may add entries, which reallocates the list under it.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        if (entries_[i].kind != kind || !entries_[i].callback) continue;
        auto call = entries_[i].callback;
        call();
    }
}

void UISystem::raise(SceneObject& obj, PointerEventKind kind) {
    // Index loop: a handler may add components.
    const auto& components = obj.components();
    const size_t n = components.size();
    for (size_t i = 0; i < n; ++i)
        if (auto* d = dynamic_cast<PointerEventDispatcher*>(components[i].get())) d->raise(kind);
}

void UISystem::click(SceneObject& obj) {
    const auto& components = obj.components();
    const size_t n = components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components[i].get();
        if (auto* b = dynamic_cast<Button*>(c)) {
            if (b->interactable) b->click();
        } else if (auto* d = dynamic_cast<PointerEventDispatcher*>(c)) {
            d->raise(PointerEventKind::Click);
        }
    }
}

void Button::click() {
    // Listeners added by a listener wait for the next click; copies keep a running listener
    // alive if the vector grows under it.
    const size_t n = listeners_.size();
    for (size_t i = 0; i < n; ++i) {
        auto fn = listeners_[i];
        if (fn) fn();
    }
}

UISystem::UISystem() {
    order_.reserve(16);
    drawList_.reserve(256);
}

void UISystem::gatherTrees(const Scene& scene) {
    gatheredScene_ = &scene;
    gatheredVersion_ = scene.structureVersion();
    nodes_.clear();
    elements_.clear();
    trees_.clear();
    for (const auto& owned : scene.objects()) {
        SceneObject& obj = *owned;
        const Canvas* canvas = obj.get<Canvas>();
        // A canvas below another one is gathered as an ordinary node of the outer tree, so its
        // sortOrder has no effect on the order in layout. Inactive roots are gathered too, since
        // layout checks activity each frame.
        if (!canvas || hasCanvasAncestor(obj)) continue;
        const auto begin = static_cast<uint32_t>(nodes_.size());
        gatherNode(obj);
        trees_.push_back({&obj, canvas, begin, static_cast<uint32_t>(nodes_.size())});
    }
}

void UISystem::gatherNode(SceneObject& obj) {
    const size_t index = nodes_.size();
    // end and elementCount are filled in below, once known. They are reached through the index,
    // not a reference, because the recursion pushes to nodes_ and may reallocate it. A root with
    // two leaf children gets nodes 0, 1, 2 with ends 3, 2, 3.
    nodes_.push_back({&obj, 0, static_cast<uint32_t>(elements_.size()), 0, obj.get<GridLayout>()});
    for (const auto& c : obj.components())
        if (auto* e = dynamic_cast<UIElement*>(c.get())) elements_.push_back(e);
    nodes_[index].elementCount =
        static_cast<uint32_t>(elements_.size()) - nodes_[index].firstElement;
    for (SceneObject* child : obj.children()) gatherNode(*child);
    nodes_[index].end = static_cast<uint32_t>(nodes_.size());
}

// A 1920 × 1080 window gives min(1.78, 0.5625) = 0.5625 pixels per unit, so the reference rect
// covers 607.5 × 1080 pixels. Canvas roots are still placed in the full screen rect.
void UISystem::layout(const Scene& scene, Vec2 screenSize) {
    // The whole reference rect fits the screen: a portrait layout keeps its proportions in a
    // landscape window (as a centred column) instead of overlapping itself.
    scale_ = std::min(screenSize.x / kReferenceWidth, screenSize.y / kReferenceHeight);
    if (&scene != gatheredScene_ || scene.structureVersion() != gatheredVersion_)
        gatherTrees(scene);

    // order_ points into trees_, so it is refilled after any regathering, which leaves the old
    // pointers dangling.
    order_.clear();
    for (const Tree& tree : trees_) {
        if (!tree.root->activeInHierarchy()) continue;
        // Stable insertion by sort order (std::stable_sort may allocate a buffer).
        order_.push_back(&tree);
        // Moves the new tree back past larger sort orders only, so equal ones keep scene order: 0,
        // 5 followed by 0 becomes 0, 0, 5.
        for (size_t i = order_.size() - 1; i > 0; --i) {
            if (order_[i - 1]->canvas->sortOrder <= tree.canvas->sortOrder) break;
            std::swap(order_[i - 1], order_[i]);
        }
    }

    drawList_.clear();
    spans_.clear();
    const Rect screen{0.0f, 0.0f, screenSize.x, screenSize.y};
    for (const Tree* tree : order_) {
        const size_t begin = drawList_.size();
        layoutNode(tree->begin, screen, Vec2(1.0f));
        spans_.push_back({tree->root, begin, drawList_.size()});
    }
}

size_t UISystem::layoutNode(size_t i, Rect parentRect, Vec2 parentScale, const Rect* cell) {
    const Node& node = nodes_[i];
    const SceneObject& obj = *node.object;
    // activeSelf is enough here: layout checked the root in the hierarchy, and the walk never
    // enters an inactive parent. The returned end skips the whole branch, whose elements keep
    // their old rects.
    if (!obj.activeSelf()) return node.end;
    const Vec2 own{obj.localScale().x, obj.localScale().y};
    const Vec2 scale = parentScale * own;
    // The first element of an object gives the rect its children are placed in; further
    // elements on the same object (an Image under a Button) are placed the same way.
    Rect childRect = parentRect;
    for (uint32_t k = 0; k < node.elementCount; ++k) {
        UIElement* e = elements_[node.firstElement + k];
        if (cell) {  // the grid's cell, scaled about its centre
            // The cell is already in pixels, so only the object's own scale applies; the element's
            // RectTransform is ignored.
            const Vec2 size = Vec2(cell->width, cell->height) * own;
            const Vec2 centre = cell->center();
            e->screenRect_ = {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
        } else {
            e->screenRect_ = place(e->rect, parentRect, parentScale * scale_, own);
        }
        e->layoutScale_ = scale.x;
        drawList_.push_back(e);
        if (k == 0) childRect = e->screenRect_;
    }
    if (node.grid) {
        layoutGrid(i, *node.grid, childRect, scale);
        return node.end;
    }
    size_t child = i + 1;
    while (child < node.end) child = layoutNode(child, childRect, scale);
    return node.end;
}

void UISystem::layoutGrid(size_t i, const GridLayout& grid, Rect rect, Vec2 scale) {
    // scale includes the grid object's own scale. Its x part serves both axes, so cells keep their
    // proportions under uneven scaling.
    const float unit = scale_ * scale.x;
    const int columns = grid.columns > 0 ? grid.columns : 1;
    const Vec2 cellSize = grid.cellSize * unit;
    const Vec2 step = (grid.cellSize + grid.spacing) * unit;
    int k = 0;
    for (size_t child = i + 1; child < nodes_[i].end; child = nodes_[child].end) {
        // Inactive children take no cell; the later ones close up.
        if (!nodes_[child].object->activeSelf()) continue;
        const int col = k % columns, row = k / columns;
        ++k;
        // y grows upwards, so rows go down from the top edge: with a height of 600 and 200-pixel
        // cells without spacing, row 1 starts at rect.y + 200.
        const Rect r{rect.x + static_cast<float>(col) * step.x,
                     rect.y + rect.height - static_cast<float>(row) * step.y - cellSize.y,
                     cellSize.x, cellSize.y};
        layoutNode(child, r, scale, &r);
    }
}

const SceneObject* UISystem::rootCanvasOf(const UIElement& e) {
    const SceneObject* root = nullptr;
    // Keeps climbing after a match, so the outermost canvas wins.
    for (const SceneObject* o = &e.object(); o; o = o->parent())
        if (o->get<Canvas>()) root = o;
    return root;
}

UIElement* UISystem::hit(Vec2 screenPos) const {
    for (size_t i = drawList_.size(); i-- > 0;) {
        UIElement* e = drawList_[i];
        // A handler earlier in this frame may have hidden the element since the layout.
        if (e->raycastTarget && e->enabled && e->screenRect_.contains(screenPos) &&
            e->object().activeInHierarchy())
            return e;
    }
    return nullptr;
}

SceneObject* UISystem::handlerFor(const UIElement* e) {
    if (!e) return nullptr;
    for (SceneObject* o = &e->object(); o; o = o->parent())
        if (o->get<Button>() || o->get<PointerEventDispatcher>()) return o;
    return nullptr;
}

const UIElement* UISystem::visibleElement(std::string_view name) const {
    const UIElement* found = nullptr;
    for (size_t i = drawList_.size(); i-- > 0;) {
        const UIElement* e = drawList_[i];
        if (e->object().name() != name || !e->object().activeInHierarchy()) continue;
        // The negated comparisons also reject a NaN size.
        if (!(e->screenRect_.width > 0.0f) || !(e->screenRect_.height > 0.0f)) continue;
        if (e->raycastTarget) return e;
        // Keeps the front-most decoration as a fallback while the search goes on for a raycast
        // target further back.
        if (!found) found = e;
    }
    return found;
}

}  // namespace engine
