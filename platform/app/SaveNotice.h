#pragma once
/// The notice that progress is not being saved: a thin strip along the bottom edge of the
/// screen, below every button ("Progress could not be saved: disk full"), shown while the
/// preference store reports a failure, and hidden again once a flush succeeds. While progress
/// is saved but reported scores are not, it says so instead ("Scores could not be saved: the
/// file is locked by another process"). It takes no
/// touches, so play goes on underneath. Both drivers add it to the scene, so a headless dump
/// shows exactly what the window would (`layers.SaveNoticeLayer`, `texts.SaveNoticeText`).

#include <string>

#include "platform/core/Component.h"

namespace engine {

class Engine;
class PrefStore;
class SceneObject;
class Text;

class SaveNotice final : public Behaviour {
public:
    /// Name of the notice's layer (and so its key in a state dump's `layers`).
    static constexpr const char* kLayerName = "SaveNoticeLayer";
    /// Draw order above every authored layer.
    static constexpr int kSortOrder = 10000;

    /// Adds the notice (hidden) to the engine's scene, once the authored scene is built and
    /// before launch. It follows `engine.prefs()` every frame, after the game's own updates.
    static SaveNotice& addTo(Engine& engine);

    /// The notice for a store, or empty when there is nothing to say.
    static std::string textFor(const PrefStore& prefs);
    /// The notice for the games client's scores (`GamesServices::saveFailure`), or empty.
    static std::string scoresTextFor(const std::string& scoresFailure);

    void update() override;
    bool visible() const { return !shown_.empty(); }

private:
    SceneObject* layer_ = nullptr;
    Text* text_ = nullptr;
    std::string shown_;
};

}  // namespace engine
