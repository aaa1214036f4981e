/*
 * Everything is created in the engine's scene. A layer is a root object carrying a canvas, and the
 * other calls hang a new child under the parent they are given. Each returns what it just made by
 * reference, so the caller can adjust the rest in place. A round button is put together from the
 * smaller calls: a plain button gives the hit area, and the images are parented to that button's
 * object.
 */
#pragma once
/// The palette of the screens and the small builder that authors their layers, texts, images
/// and buttons in code.

#include <string>

#include "platform/assets/AssetStore.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UI.h"

namespace game::scene {

using engine::Button;
using engine::ColorF;
using engine::Image;
using engine::RectTransform;
using engine::SceneObject;
using engine::Text;
using engine::Vec2;

// The palette of the screens.
inline constexpr ColorF WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr ColorF CYAN{0.25f, 0.92f, 1.0f, 1.0f};
inline constexpr ColorF MAGENTA{1.0f, 0.3f, 0.85f, 1.0f};
inline constexpr ColorF GOLD{1.0f, 0.84f, 0.25f, 1.0f};
inline constexpr ColorF SOFT{0.78f, 0.8f, 0.95f, 1.0f};
inline constexpr ColorF BUTTON{0.16f, 0.12f, 0.36f, 0.92f};
inline constexpr ColorF BUTTON_HOT{0.85f, 0.2f, 0.7f, 0.95f};

class Builder {
public:
    explicit Builder(engine::Engine& e) : e_(e) {}

    SceneObject& layer(const std::string& name, int sortOrder, bool active) {
        SceneObject& root = e_.scene().create(name);
        root.add<engine::Canvas>().sortOrder = sortOrder;
        root.setActive(active);
        return root;
    }

    // A null sprite name skips the asset lookup and leaves the image without a sprite, with the
    // tint still set.
    Image& image(SceneObject& parent, const std::string& name, RectTransform rect,
                 const char* sprite, ColorF color = WHITE) {
        SceneObject& obj = e_.scene().create(name, &parent);
        auto& img = obj.add<Image>();
        img.rect = rect;
        img.sprite = sprite ? e_.assets().sprite(sprite) : nullptr;
        img.color = color;
        return img;
    }

    Text& text(SceneObject& parent, const std::string& name, RectTransform rect,
               const std::string& value, float size, ColorF color = WHITE) {
        SceneObject& obj = e_.scene().create(name, &parent);
        auto& t = obj.add<Text>();
        t.rect = rect;
        t.setText(value);
        t.fontSize = size;
        t.color = color;
        return t;
    }

    /// A hit area with no look of its own; its children draw it.
    Button& plainButton(SceneObject& parent, const std::string& name, RectTransform rect) {
        auto& b = e_.scene().create(name, &parent).add<Button>();
        b.rect = rect;
        return b;
    }

    /// A round button: a tinted background and a centred icon, both drawn under the hit area.
    Button& button(SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                   float size, const char* icon, ColorF color = BUTTON) {
        // The hit area is a square with `size` as its side, and the images below are sized from
        // the same number.
        Button& b = plainButton(parent, name, RectTransform::at(anchor, position, {size, size}));
        SceneObject& obj = b.object();
        // Half the side as corner radius rounds the square into a circle: size 100 gives radius
        // 50.
        image(obj, name + "Background", RectTransform::fill(), "UI/button", color).cornerRadius =
            size * 0.5f;
        // The icon spans 55% of the side, so size 100 gives 55 by 55. A null icon leaves only the
        // background.
        if (icon) image(obj, name + "Icon", centred(size * 0.55f), icon);
        return b;
    }

    static RectTransform centred(float size) {
        return RectTransform::at({0.5f, 0.5f}, {0, 0}, {size, size});
    }
    // A box centred across the parent at the height fraction `anchorY`, where 0.5 is the middle.
    static RectTransform line(float anchorY, float height, float width = 1000.0f) {
        return RectTransform::at({0.5f, anchorY}, {0, 0}, {width, height});
    }

private:
    // Borrowed: the engine must outlive the builder.
    engine::Engine& e_;
};

}  // namespace game::scene
