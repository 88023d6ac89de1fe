// The pieces every Bellwick skin is drawn from: one palette and one way of drawing buttons,
// boxes, strips and icons, so that all our skins look like one family.
#pragma once

#include "tools/art/Painter.h"

namespace art::phone {

inline constexpr Rgba kAccent = rgb(0x2F6FD6);
inline constexpr Rgba kAccentDark = rgb(0x1C4A99);
inline constexpr Rgba kAccentLight = rgb(0xE6EEFB);
inline constexpr Rgba kBackground = rgb(0xF4F6FA);
inline constexpr Rgba kText = rgb(0x1D232C);
inline constexpr Rgba kTextMuted = rgb(0x6B7480);
inline constexpr Rgba kBorder = rgb(0x9AA3AF);
inline constexpr Rgba kWhite = rgb(0xFFFFFF);

enum class ButtonState { normal, focused, pressed, disabled };

// A rounded push button filling the picture; drawn as a nine-part picture, so its corners
// must lie within the insets the skin gives it (the radius plus the border).
void button(Picture& picture, ButtonState state);
// A check box square of the picture's height at its left, checked or not.
void check_box(Picture& picture, bool checked, bool focused);
// The blue title strip across the picture.
void title_strip(Picture& picture);
// A flat panel with a thin border, its corners rounded by the radius (0: square, for a
// window's own background, whose corners must not let the window's fill show).
void panel(Picture& picture, Rgba fill, Rgba border, double radius = 4);
// The focus ring: an accent outline with a transparent middle.
void focus_ring(Picture& picture);
// The alarm bell, filling the picture.
void bell(Picture& picture);
// A speaker with 0, 1 or 2 sound waves.
void speaker(Picture& picture, int waves, bool pressed);

}  // namespace art::phone
