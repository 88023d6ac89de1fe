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
inline constexpr Rgba kBorderLight = rgb(0xC9CED6);
inline constexpr Rgba kSurface = rgb(0xE9ECF1);
inline constexpr Rgba kDisabledFill = rgb(0xF1F2F4);

enum class ButtonState { normal, focused, pressed, disabled };
enum class Direction { up, down, left, right };
enum class RowState { normal, selected, highlighted, selected_highlighted };
enum class FileIcon { up, folder, file, audio, image };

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

// A text field: white with a thin border (an accent double ring when focused, greyed when
// disabled); its corners lie within 4 units of each edge.
void text_field(Picture& picture, ButtonState state);
// The focus ring of a text field: the focused field's border with a transparent middle, to
// lay over a box whose inside shows other controls.
void field_focus_ring(Picture& picture);
// The background of a tab page: white, bordered on the sides and the bottom (the header
// above draws the top border).
void tab_page(Picture& picture);
// One row of a list across the whole picture, with its separator line along the bottom.
void list_row(Picture& picture, RowState state);
// A small filled triangle pointing in the direction, centred on (x, y), `size` units across.
void arrow(Picture& picture, Direction direction, double x, double y, double size, Rgba ink);
// A scroll bar's arrow button: a rounded square with a triangle; pressed is accent-filled.
void scroll_arrow(Picture& picture, Direction direction, bool pressed);
// The groove a scroll bar's thumb runs in: a rounded box over the whole picture.
void scroll_track(Picture& picture);
// A scroll bar's thumb: a pill along its length whose rounded ends lie within 8 units of
// each end, so that it stretches to any length.
void scroll_thumb(Picture& picture, bool vertical, bool pressed);
// A tab's header cell, rounded at the top; the selected one is white and open at the bottom
// so that it joins the page below.
void tab_cell(Picture& picture, RowState state);
// The band behind the tab header cells: the page's top border along its bottom.
void tab_strip(Picture& picture);
// A tab header scroll button: a chevron on the strip.
void tab_scroll_button(Picture& picture, Direction direction, bool pressed);
// A combo box's drop button, the right end of the box: its border with rounded right corners,
// a separator on its left and the drop arrow.
void combo_button(Picture& picture, ButtonState state);
// A slider's groove across the picture, vertically centred, in the fill and border colours.
void groove(Picture& picture, Rgba top, Rgba bottom, Rgba border);
// A slider's round thumb.
void slider_thumb(Picture& picture, bool enabled);
// A file browser icon.
void file_icon(Picture& picture, FileIcon icon);

}  // namespace art::phone
