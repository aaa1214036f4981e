#include "platform/app/SaveNotice.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PrefStore.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"

namespace engine {

namespace {

// In reference units (1080 × 1920): a strip along the foot of the screen, under the lowest
// button of any screen (the shop's home button, from 49), so the notice may stay up for a
// whole session without covering a control. The game's toast, which comes and goes, is taller
// and keeps its text clear of it. Wide enough for the longest reason.
constexpr Vec2 kAnchor{0.5f, 0.0f};
constexpr Vec2 kPosition{0.0f, 3.0f};
constexpr Vec2 kSize{1040.0f, 44.0f};
constexpr float kFontSize = 30.0f;

}  // namespace

SaveNotice& SaveNotice::addTo(Engine& engine) {
    Scene& scene = engine.scene();
    // The watcher stays active while the layer it shows and hides does not.
    SaveNotice& notice = scene.create("SaveNotice").add<SaveNotice>();
    notice.layer_ = &scene.create(kLayerName);
    notice.layer_->add<Canvas>().sortOrder = kSortOrder;

    SceneObject& panel = scene.create("SaveNoticePanel", notice.layer_);
    auto& image = panel.add<Image>();
    image.rect = RectTransform::at(kAnchor, kPosition, kSize);
    image.rect.pivot = {0.5f, 0.0f};
    image.color = {0.12f, 0.02f, 0.04f, 0.86f};
    image.cornerRadius = 16.0f;

    SceneObject& label = scene.create("SaveNoticeText", &panel);
    notice.text_ = &label.add<Text>();
    notice.text_->rect = RectTransform::fill();
    notice.text_->fontSize = kFontSize;
    notice.text_->color = {1.0f, 0.78f, 0.36f, 1.0f};
    notice.text_->align = TextAlign::Center;

    notice.layer_->setActive(false);
    return notice;
}

std::string SaveNotice::textFor(const PrefStore& prefs) {
    const std::string why =
        prefs.saveFailure().empty() ? prefs.storageFailure() : prefs.saveFailure();
    if (why.empty()) return {};
    return (prefs.persistent() ? "Progress could not be saved: "
                               : "Progress is not being saved: ") +
           why;
}

std::string SaveNotice::scoresTextFor(const std::string& scoresFailure) {
    return scoresFailure.empty() ? std::string() : "Scores could not be saved: " + scoresFailure;
}

void SaveNotice::update() {
    const Scene& scene = object().scene();
    std::string text = textFor(scene.service<PrefStore>());
    if (text.empty()) text = scoresTextFor(scene.service<GamesServices>().saveFailure());
    if (text == shown_) return;
    shown_ = std::move(text);
    if (!shown_.empty()) text_->setText(shown_);
    layer_->setActive(!shown_.empty());
}

}  // namespace engine
