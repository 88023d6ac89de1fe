// The art of the home-screen item's skin "BellwickToday.skin": the product icon beside the
// item's line, a bell over a clock face on a rounded tile of the accent colour, small enough
// for the home screen's 16-pixel icon column.
#pragma once

#include <vector>

#include "tools/art/ArtSets.h"

namespace art::today {

std::vector<ArtPicture> pictures();

}  // namespace art::today
