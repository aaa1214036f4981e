#pragma once
/// The two tabs of the flat shop: each builds its six kit panels from a template when it is
/// created, in id order under its grid, and refreshes their lock views and previews.

#include <vector>

#include "platform/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class ListBallKitManager : public engine::Behaviour {
public:
    engine::SceneObject* GridViewPanelBalls = nullptr;
    engine::SceneObject* ballKitTemplate = nullptr;

    void awake() override;
    void ReloadBallKits();
    void CheckUnLockPanels();
    const std::vector<engine::SceneObject*>& GetBallKitList() const { return ballKitList; }

private:
    void InitBallKits();
    int ballKitQuantity = 0;
    std::vector<engine::SceneObject*> ballKitList;
};

class ListNeonKitManager : public engine::Behaviour {
public:
    engine::SceneObject* GridViewPanelNeons = nullptr;
    engine::SceneObject* neonKitTemplate = nullptr;

    void awake() override;
    void InitNeonKits();
    void ReloadneonKits();
    void CheckUnLockPanels();
    const std::vector<engine::SceneObject*>& GetNeonKitList() const { return neonKitList; }

private:
    int neonKitQuantity = 0;
    std::vector<engine::SceneObject*> neonKitList;
};

}  // namespace game
