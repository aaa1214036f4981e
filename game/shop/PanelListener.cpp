/*
 * Forwards a press to BallPanel::onClick; ballPanel must be set beforehand.
 */
#include "game/shop/PanelListener.h"

#include "game/shop/BallPanel.h"

namespace game {

void PanelListener::onPointerDown() {
    ballPanel->onClick();
}

}  // namespace game
