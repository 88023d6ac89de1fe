// The skin engine's own reader of BMP pictures in a skin archive, for when the platform's
// image decoder does not take a member. Members are user-installable, so every header field
// is checked: 1, 4 and 8 bits with a colour table of biClrUsed entries (all 2^bits when 0),
// 16 bits as 555 or with 565/555 masks, 24 and 32 bits; rows bottom-up or top-down (a
// negative height); at most 10000 pixels a side; the pixels at the header's offset, all of
// them inside the member.
#pragma once

#include <string_view>

#include "base/File.h"
#include "win32/gdi.h"

namespace skinner {

inline constexpr int kMaxPictureSide = 10000;

// A DIB section of the picture's own depth and row order, read from the reader's start;
// null when the picture is refused.
HBITMAP read_bmp(liba::ResourceReader& reader, std::u16string_view name);

}  // namespace skinner
