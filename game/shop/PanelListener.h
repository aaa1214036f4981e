#pragma once
/// Taps on a panel of the 3D chooser: a press on the panel's shape notifies its panel.

#include "platform/core/Component.h"

namespace game {

class BallPanel;

class PanelListener : public engine::Behaviour {
public:
    BallPanel* ballPanel = nullptr;
    void onPointerDown() override;
};

}  // namespace game
