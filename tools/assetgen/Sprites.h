#pragma once
/// Sprite assets: UI screens and controls, white icons, kit previews and ball surfaces.
/// Each function queues its jobs; the sprites are written when the task list runs.

#include "AssetWriter.h"
#include "Font.h"
#include "TaskList.h"

namespace assetgen {

/// UI/overlay, UI/button, UI/panel, UI/badge_newbest, UI/how2play, UI/title.
void writeUiSprites(TaskList& jobs, AssetWriter& out, const Font& font);
/// UI/icon_*: white glyphs on transparent, anti-aliased.
void writeIcons(TaskList& jobs, AssetWriter& out);
/// Icons/duohop_N: the game's icon for desktops at N = 48, 64, 128, 256 and 512 pixels, and
/// at 192 for the browser build's manifest.
void writeAppIcon(TaskList& jobs, AssetWriter& out);
/// balls/ball{left,right}_N, neons/neon{left,right}_N and the ball surface textures
/// Textures/Balls/ball_N that the ball materials name.
void writeKitSprites(TaskList& jobs, AssetWriter& out);

}  // namespace assetgen
