#pragma once
/// Material assets (".mat" text): the ball kits, the track cube and runway, the bonus item
/// and the scene markers.

#include "AssetWriter.h"

namespace assetgen {

void writeMaterials(AssetWriter& out);

}  // namespace assetgen
