/*
 * Builds the settings skin's list of named pictures, each an ArtPicture holding a name, a width, a
 * height and a draw function; pictures() assembles the list. Local glyph helpers draw a symbol at
 * a given centre and size. The menu, memo, event and face pictures set those glyphs on tiles,
 * badges and phone::button. add_faces pairs eight glyphs with four button states, and
 * add_basic_pictures adds the shared phone pieces and the pictures from art::add_control_pictures.
 * time_line places its hour ticks with the public time_mark_middle.
 */
#include "tools/art/SettingsArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/art/ArtSets.h"
#include "tools/art/PhoneArt.h"

namespace art::settings {
namespace {

using phone::ButtonState;
using phone::Direction;
using phone::FileIcon;
using phone::RowState;

constexpr double kPi = 3.14159265358979323846;

double w(const Picture& picture) { return static_cast<double>(picture.width()) / picture.scale(); }
double h(const Picture& picture) { return static_cast<double>(picture.height()) / picture.scale(); }

// Union by the smaller value, as in the phone pieces.
Shape unite(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) { return std::min(a(x, y), b(x, y)); };
}

// An arc of a circle as a stroked polyline, angles in radians from the positive x axis,
// clockwise on the screen.
Shape arc(double cx, double cy, double radius, double from, double to, double width) {
  // The 16 steps give 17 points spaced evenly between the two angles, both ends included; −0.75 to
  // 0.75 moves 0.09375 radians a step.
  std::vector<std::pair<double, double>> points;
  const int steps = 16;
  for (int step = 0; step <= steps; ++step) {
    double angle = from + (to - from) * step / steps;
    points.emplace_back(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
  }
  return polyline(std::move(points), width);
}

void line_across(Picture& picture, double y, Rgba colour) {
  picture.fill(rounded_rect(-1, y, w(picture) + 2, 1, 0), Paint::solid(colour));
}

// The main menu's icons: a white glyph on a rounded tile of the entry's own colour, so that
// the five entries can be told apart at a glance.
void tile(Picture& picture, Rgba top, Rgba bottom) {
  // Square on the smaller side; a 28-unit tile has corner radius 6.16, a 36-unit one 7.92.
  double size = std::min(w(picture), h(picture));
  Shape square = rounded_rect(1, 1, size - 2, size - 2, size * 0.22);
  // Shadow: the same square 0.8 lower, filled before the tile so only its bottom edge shows.
  picture.fill(rounded_rect(1, 1.8, size - 2, size - 2, size * 0.22), Paint::solid(rgb(0x000000, 45)));
  picture.fill(square, Paint::vertical(top, bottom, 1, size - 1));
  picture.stroke(square, 1, Paint::solid(rgb(0x000000, 40)));
}

void glyph_bell(Picture& picture, double cx, double cy, double size, Rgba ink) {
  double s = size;
  // The body's top meets the dome at its widest point and flares to 0.34 of the size each side,
  // and the rim overlaps the body's bottom; the three are united so one fill covers them without
  // gaps.
  Shape dome = circle(cx, cy - s * 0.10, s * 0.24);
  Shape body = convex_polygon({{cx - s * 0.24, cy - s * 0.10},
                               {cx + s * 0.24, cy - s * 0.10},
                               {cx + s * 0.34, cy + s * 0.22},
                               {cx - s * 0.34, cy + s * 0.22}});
  Shape rim = rounded_rect(cx - s * 0.40, cy + s * 0.18, s * 0.80, s * 0.09, s * 0.045);
  picture.fill(unite(unite(dome, body), rim), Paint::solid(ink));
  // Clapper below the rim, then the knob above the dome.
  picture.fill(circle(cx, cy + s * 0.33, s * 0.08), Paint::solid(ink));
  picture.fill(circle(cx, cy - s * 0.36, s * 0.06), Paint::solid(ink));
}

void glyph_clock(Picture& picture, double cx, double cy, double radius, Rgba ink, Rgba face, int hour, int minute) {
  picture.fill(circle(cx, cy, radius), Paint::solid(face));
  picture.stroke(circle(cx, cy, radius - 0.6), 1.2, Paint::solid(ink));
  // Subtracting π/2 puts zero at 12 o'clock, since y grows downward, and hour % 12 makes 15 draw
  // as 3. The hour hand moves with the minutes: 10:10 gives (10 + 10/60) / 12 × 2π − π/2 ≈ 3.75
  // radians, pointing up and left, while the minute hand lands at ≈ −0.52, up and right.
  double hour_angle = (hour % 12 + minute / 60.0) / 12.0 * 2 * kPi - kPi / 2;
  double minute_angle = minute / 60.0 * 2 * kPi - kPi / 2;
  // The hand width is at least 1.1; the minute hand is 0.8 as wide and reaches 0.75 of the radius,
  // against 0.5 for the hour hand.
  double stroke = std::max(1.1, radius * 0.16);
  picture.fill(
      polyline({{cx, cy}, {cx + radius * 0.50 * std::cos(hour_angle), cy + radius * 0.50 * std::sin(hour_angle)}},
               stroke),
      Paint::solid(ink));
  picture.fill(
      polyline({{cx, cy}, {cx + radius * 0.75 * std::cos(minute_angle), cy + radius * 0.75 * std::sin(minute_angle)}},
               stroke * 0.8),
      Paint::solid(ink));
}

void glyph_note(Picture& picture, double cx, double cy, double size, Rgba ink) {
  double s = size;
  // The head sits lower left, the stem rises along its right side at cx − 0.06 s, and a four-sided
  // flag runs right from the stem's top.
  picture.fill(circle(cx - s * 0.18, cy + s * 0.24, s * 0.14), Paint::solid(ink));
  picture.fill(polyline({{cx - s * 0.06, cy + s * 0.24}, {cx - s * 0.06, cy - s * 0.34}}, s * 0.08), Paint::solid(ink));
  picture.fill(convex_polygon({{cx - s * 0.06, cy - s * 0.38},
                               {cx + s * 0.28, cy - s * 0.22},
                               {cx + s * 0.28, cy - s * 0.08},
                               {cx - s * 0.06, cy - s * 0.22}}),
               Paint::solid(ink));
}

void glyph_speaker(Picture& picture, double cx, double cy, double size, Rgba ink, int waves) {
  double s = size;
  Shape box = rounded_rect(cx - s * 0.38, cy - s * 0.11, s * 0.16, s * 0.22, s * 0.03);
  // The box ends at −0.22 of the size from the centre and the cone starts at −0.24, so the two
  // overlap and unite into one fill.
  Shape cone = convex_polygon({{cx - s * 0.24, cy - s * 0.11},
                               {cx - s * 0.02, cy - s * 0.32},
                               {cx - s * 0.02, cy + s * 0.32},
                               {cx - s * 0.24, cy + s * 0.11}});
  picture.fill(unite(box, cone), Paint::solid(ink));
  // The waves are centred on the cone's front edge and span ±0.75 radians; their radii are 0.16,
  // then 0.31 of the size.
  for (int wave = 0; wave < waves; ++wave)
    picture.fill(arc(cx - s * 0.02, cy, s * (0.16 + 0.15 * wave), -0.75, 0.75, std::max(1.1, s * 0.07)),
                 Paint::solid(ink));
}

void menu_alarms(Picture& picture) {
  tile(picture, rgb(0xF5A43A), rgb(0xE0761B));
  glyph_bell(picture, w(picture) / 2, h(picture) / 2, w(picture) * 0.62, phone::kWhite);
}

void menu_skin(Picture& picture) {
  tile(picture, rgb(0xA678E2), rgb(0x7A4CC4));
  // Positions scale with the width alone, so these icons assume a square picture, as every menu
  // entry is.
  double s = w(picture);
  // A painter's palette: a round board with a thumb hole and four paint spots.
  Shape board = circle(s * 0.5, s * 0.5, s * 0.30);
  picture.fill(board, Paint::solid(phone::kWhite));
  // The thumb hole is a small circle at the lower right of the white board.
  picture.fill(circle(s * 0.60, s * 0.64, s * 0.07), Paint::solid(rgb(0x8C5DD3)));
  const std::pair<Rgba, std::pair<double, double>> spots[] = {{rgb(0xE5483B), {0.36, 0.42}},
                                                              {rgb(0xF2B632), {0.50, 0.33}},
                                                              {rgb(0x3BA55C), {0.64, 0.42}},
                                                              {rgb(0x2F6FD6), {0.38, 0.58}}};
  // Each spot is a circle 0.055 of the size across its radius, at its listed fraction of the tile.
  for (const auto& [colour, at] : spots)
    picture.fill(circle(s * at.first, s * at.second, s * 0.055), Paint::solid(colour));
}

void menu_clock(Picture& picture) {
  tile(picture, rgb(0x4F8EEA), rgb(0x2459BB));
  double s = w(picture);
  // The clock sits left of centre at 0.42 and reaches 0.67; the two arcs, centred at 0.48 with
  // radii 0.30 and 0.39, show to its right out to 0.78 and 0.87.
  glyph_clock(picture, s * 0.42, s * 0.52, s * 0.25, rgb(0x2459BB), phone::kWhite, 10, 10);
  picture.fill(arc(s * 0.48, s * 0.52, s * 0.30, -0.55, 0.55, std::max(1.1, s * 0.05)), Paint::solid(phone::kWhite));
  picture.fill(arc(s * 0.48, s * 0.52, s * 0.39, -0.50, 0.50, std::max(1.1, s * 0.05)), Paint::solid(phone::kWhite));
}

void menu_sound(Picture& picture) {
  tile(picture, rgb(0x4CC078), rgb(0x22955A));
  glyph_note(picture, w(picture) * 0.5, h(picture) * 0.5, w(picture) * 0.8, phone::kWhite);
}

void menu_preferences(Picture& picture) {
  tile(picture, rgb(0x8E99A8), rgb(0x5E6978));
  double s = w(picture);
  // Three sliders at different settings.
  const double knobs[] = {0.62, 0.36, 0.55};
  // Rows lie at 0.32, 0.50 and 0.68 of the size; each track runs from 0.24 to 0.76, and its knob
  // sits at the fraction in knobs, so every knob lies on its track.
  for (int row = 0; row < 3; ++row) {
    double y = s * (0.32 + 0.18 * row);
    picture.fill(rounded_rect(s * 0.24, y - s * 0.025, s * 0.52, s * 0.05, s * 0.025),
                 Paint::solid(rgb(0xFFFFFF, 170)));
    picture.fill(circle(s * knobs[row], y, s * 0.075), Paint::solid(phone::kWhite));
  }
}

// A push button face with a glyph, drawn at the size of the buttons that show it, so that
// the glyph keeps its shape.
void face(Picture& picture, ButtonState state, const std::function<void(Picture&, Rgba)>& glyph) {
  // The button is drawn first and the glyph over it. The ink follows the state: white on the
  // pressed blue, the light border colour when disabled, and text colour otherwise.
  phone::button(picture, state);
  Rgba ink = state == ButtonState::pressed    ? phone::kWhite
             : state == ButtonState::disabled ? phone::kBorderLight
                                              : phone::kText;
  glyph(picture, ink);
}

void glyph_calendar(Picture& picture, Rgba ink) {
  double cx = w(picture) / 2;
  double cy = h(picture) / 2;
  // 0.62 of the smaller side: 13.64 units on a 22-unit face.
  double s = std::min(w(picture), h(picture)) * 0.62;
  Shape sheet = rounded_rect(cx - s / 2, cy - s * 0.42, s, s * 0.9, 1.5);
  picture.stroke(sheet, 1.2, Paint::solid(ink));
  // A red header band over the top quarter of the sheet.
  picture.fill(rounded_rect(cx - s / 2, cy - s * 0.42, s, s * 0.24, 1), Paint::solid(rgb(0xE5483B)));
  // Two rings a quarter of the size either side of centre, starting above the sheet's top.
  for (double dx : {-0.25, 0.25})
    picture.fill(rounded_rect(cx + s * dx - 0.6, cy - s * 0.56, 1.2, s * 0.26, 0.6), Paint::solid(ink));
  // Two rows of three day squares below the header.
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column)
      picture.fill(
          rounded_rect(cx - s * 0.32 + column * s * 0.24, cy - s * 0.02 + row * s * 0.22, s * 0.16, s * 0.12, 0),
          Paint::solid(ink));
}

void glyph_chevron(Picture& picture, Rgba ink, bool left) {
  double cx = w(picture) / 2;
  double cy = h(picture) / 2;
  // The sign decides where the tip goes: for left, the tip is 2.2 units left of centre and the
  // ends are 2.2 right, 9 units apart.
  double reach = left ? 2.2 : -2.2;
  picture.fill(polyline({{cx + reach, cy - 4.5}, {cx - reach, cy}, {cx + reach, cy + 4.5}}, 2), Paint::solid(ink));
}

// Red on a raised button, like every recorder's button; white when pressed, grey when off.
void glyph_record(Picture& picture, Rgba ink) {
  // Only r, g and b are compared with kText. Normal and focused faces, whose ink is kText, get the
  // red dot; pressed and disabled faces keep the ink they are given.
  bool plain = ink.r == phone::kText.r && ink.g == phone::kText.g && ink.b == phone::kText.b;
  picture.fill(circle(w(picture) / 2, h(picture) / 2, 5.5), Paint::solid(plain ? rgb(0xD8332A) : ink));
}

void glyph_play(Picture& picture, Rgba ink) {
  double cx = w(picture) / 2 + 1;
  double cy = h(picture) / 2;
  // The triangle spans cx − 4.5 to cx + 5.5 and 12 units down, with cx one unit right of the
  // picture's centre.
  picture.fill(convex_polygon({{cx - 4.5, cy - 6}, {cx + 5.5, cy}, {cx - 4.5, cy + 6}}), Paint::solid(ink));
}

void glyph_stop(Picture& picture, Rgba ink) {
  double cx = w(picture) / 2;
  double cy = h(picture) / 2;
  picture.fill(rounded_rect(cx - 5, cy - 5, 10, 10, 1.5), Paint::solid(ink));
}

void glyph_minus_plus(Picture& picture, Rgba ink, bool plus) {
  double cx = w(picture) / 2;
  double cy = h(picture) / 2;
  // A horizontal bar 8 by 1.8; plus adds the same bar turned upright through the centre.
  picture.fill(rounded_rect(cx - 4, cy - 0.9, 8, 1.8, 0.5), Paint::solid(ink));
  if (plus) picture.fill(rounded_rect(cx - 0.9, cy - 4, 1.8, 8, 0.5), Paint::solid(ink));
}

// The memo indicator: a tape-like badge, empty without a memo, a memo with a speaker when
// one is there, and the two blink phases of a recording.
void memo_state(Picture& picture, int state) {
  double s = w(picture);
  // Set by the width alone, one unit inside the picture's edge.
  Shape badge = circle(s / 2, s / 2, s / 2 - 1);
  // Zero gives the grey badge with a dash, one the blue badge with a two-wave speaker, and every
  // other value the red badge with a white dot.
  switch (state) {
    case 0:
      picture.fill(badge, Paint::solid(phone::kDisabledFill));
      picture.stroke(badge, 1, Paint::solid(phone::kBorderLight));
      picture.fill(rounded_rect(s * 0.3, s / 2 - 0.8, s * 0.4, 1.6, 0.8), Paint::solid(phone::kBorderLight));
      break;
    case 1:
      picture.fill(badge, Paint::vertical(rgb(0x4785E6), rgb(0x1F56B5), 0, s));
      picture.stroke(badge, 1, Paint::solid(phone::kAccentDark));
      glyph_speaker(picture, s * 0.55, s / 2, s * 0.72, phone::kWhite, 2);
      break;
    default:
      picture.fill(badge, Paint::vertical(rgb(0xF0574C), rgb(0xC3271E), 0, s));
      picture.stroke(badge, 1, Paint::solid(rgb(0x8E1A13)));
      picture.fill(circle(s / 2, s / 2, s * 0.18), Paint::solid(phone::kWhite));
      break;
  }
}

// The kinds of event icon; note_none is only ever drawn switched off.
enum class EventIcon { signal, time, note, note_none };

// The alarm's event flags as small icons: grey when off, coloured when on; a memo that is not
// there is a struck-out note.
void event_icon(Picture& picture, EventIcon icon, bool on) {
  double s = w(picture);
  Rgba ink = on ? phone::kWhite : rgb(0x8D97A4);
  Shape disc = rounded_rect(1, 1, s - 2, s - 2, 4);
  if (on) {
    // The on gradients use the same colour pairs as the alarms, clock and sound menu tiles;
    // anything that is neither signal nor time takes the green pair.
    Rgba top = icon == EventIcon::signal ? rgb(0xF5A43A) : icon == EventIcon::time ? rgb(0x4F8EEA) : rgb(0x4CC078);
    Rgba bottom = icon == EventIcon::signal ? rgb(0xE0761B) : icon == EventIcon::time ? rgb(0x2459BB) : rgb(0x22955A);
    picture.fill(disc, Paint::vertical(top, bottom, 0, s));
  } else {
    picture.fill(disc, Paint::solid(phone::kWhite));
    picture.stroke(disc, 1, Paint::solid(phone::kBorderLight));
  }
  switch (icon) {
    case EventIcon::signal:
      glyph_speaker(picture, s * 0.56, s / 2, s * 0.75, ink, 2);
      break;
    case EventIcon::time:
      // The clock reads 3:00, with the hour hand pointing right and the minute hand straight up.
      glyph_clock(picture, s / 2, s / 2, s * 0.30, ink, on ? rgb(0x2F6FD6, 0) : phone::kWhite, 3, 0);
      break;
    case EventIcon::note:
      glyph_note(picture, s / 2, s / 2, s * 0.72, ink);
      break;
    case EventIcon::note_none:
      glyph_note(picture, s / 2, s / 2, s * 0.72, phone::kBorderLight);
      // The note is drawn in grey and struck through from lower left to upper right.
      picture.fill(polyline({{s * 0.22, s * 0.78}, {s * 0.78, s * 0.22}}, 1.4), Paint::solid(rgb(0xB0B7C1)));
      break;
  }
}

// The week page's line of one day: a groove with a tick every three hours and a longer one at
// noon; the selected day's line is blue.
void time_line(Picture& picture, bool selected) {
  double width = w(picture);
  double height = h(picture);
  double middle = height / 2;
  Shape band = rounded_rect(0.5, middle - 2.5, width - 1, 5, 2.5);
  picture.fill(band, Paint::solid(selected ? rgb(0xD6E4FA) : rgb(0xEEF1F5)));
  picture.stroke(band, 1, Paint::solid(selected ? rgb(0x9DBCEB) : rgb(0xD3D9E1)));
  for (int hour = 3; hour < 24; hour += 3) {
    // The tick's x comes from time_mark_middle on the width cut to a whole number; hours 3 to 21
    // give seven ticks.
    double x = time_mark_middle(static_cast<int>(width), hour * 60);
    // The noon tick reaches to within one unit of top and bottom; the others are 9 units tall.
    double reach = hour == 12 ? middle - 1 : 4.5;
    picture.fill(rounded_rect(x, middle - reach, 1, reach * 2, 0),
                 Paint::solid(selected ? rgb(0x7FA6E3) : rgb(0xC6CDD6)));
  }
}

void time_label(Picture& picture, bool selected) {
  double width = w(picture);
  double height = h(picture);
  // Corner radius half the width less one, so the mark is a pill with round ends.
  Shape mark = rounded_rect(0.5, 1.5, width - 1, height - 3, (width - 1) / 2);
  picture.fill(mark, Paint::solid(selected ? rgb(0xE0761B) : phone::kAccent));
  picture.stroke(mark, 1, Paint::solid(selected ? rgb(0x9A4E0E) : phone::kAccentDark));
}

// Month cells: a day with alarms is tinted with a dot at its bottom; the selected day is
// ringed in blue whether it has alarms or not, so that the day's own text colour stays
// readable; today carries a red corner, which shows beside either.
void month_cell(Picture& picture, bool alarms, bool selected) {
  double width = w(picture);
  double height = h(picture);
  Shape cell = rounded_rect(1, 1, width - 2, height - 2, 3);
  if (alarms) {
    picture.fill(cell, Paint::solid(rgb(0xFFEBCC)));
    // The alarm dot sits 4 units above the bottom.
    picture.fill(circle(width / 2, height - 4, 1.4), Paint::solid(rgb(0xE0761B)));
  } else {
    picture.fill(cell, Paint::solid(phone::kAccentLight));
  }
  // The 2-unit selection ring is drawn last. An alarm day gets its thin border only when it is not
  // selected, and a day with no alarms gets no border.
  if (selected)
    picture.stroke(rounded_rect(1.5, 1.5, width - 3, height - 3, 3), 2, Paint::solid(phone::kAccent));
  else if (alarms)
    picture.stroke(cell, 1, Paint::solid(rgb(0xF4C07A)));
}

void today_mark(Picture& picture) {
  double width = w(picture);
  // A 7-unit triangle in the top right corner, drawn on its own so it can lie over any cell.
  picture.fill(convex_polygon({{width - 8, 1}, {width - 1, 1}, {width - 1, 8}}), Paint::solid(rgb(0xE5483B)));
}

void numeric_field(Picture& picture, bool focused) {
  double width = w(picture);
  double height = h(picture);
  Shape box = rounded_rect(0.5, 0.5, width - 1, height - 1, 3);
  // Focused gets a pale fill, an accent border and an inner ring one unit in, as phone::text_field
  // does.
  picture.fill(box, Paint::solid(focused ? rgb(0xF5F8FE) : phone::kWhite));
  picture.stroke(box, 1, Paint::solid(focused ? phone::kAccent : phone::kBorder));
  if (focused) picture.stroke(rounded_rect(1.5, 1.5, width - 3, height - 3, 2), 1, Paint::solid(rgb(0x2F6FD6, 90)));
}

// The digit that typing replaces: a pale mark with a bar under it. The digit stays dark on it,
// so that it reads as itself in a cell no wider than the digit.
void digit_selection(Picture& picture) {
  // The band runs from 2 to height − 2; the accent bar covers its last 2 units.
  picture.fill(rounded_rect(0, 2, w(picture), h(picture) - 4, 2), Paint::solid(rgb(0xD3E1F8)));
  picture.fill(rounded_rect(0, h(picture) - 4, w(picture), 2, 0), Paint::solid(phone::kAccent));
}

void striped_row(Picture& picture) {
  // The same separator as list_row's normal row, under a tinted fill.
  picture.fill_all(Paint::solid(rgb(0xF3F6FB)));
  line_across(picture, h(picture) - 1, rgb(0xE3E7ED));
}

void add_faces(std::vector<ArtPicture>& pictures) {
  // Each glyph fixes the face size it is drawn at.
  struct Glyph {
    const char* name;
    int width;
    int height;
    std::function<void(Picture&, Rgba)> draw;
  };
  const Glyph glyphs[] = {
      {"face_calendar", 22, 22, glyph_calendar},
      {"face_prev", 22, 22, [](Picture& p, Rgba ink) { glyph_chevron(p, ink, true); }},
      {"face_next", 22, 22, [](Picture& p, Rgba ink) { glyph_chevron(p, ink, false); }},
      {"face_record", 40, 26, glyph_record},
      {"face_play", 40, 26, glyph_play},
      {"face_stop", 40, 26, glyph_stop},
      {"face_minus", 18, 22, [](Picture& p, Rgba ink) { glyph_minus_plus(p, ink, false); }},
      {"face_plus", 18, 22, [](Picture& p, Rgba ink) { glyph_minus_plus(p, ink, true); }},
  };
  const std::pair<const char*, ButtonState> states[] = {{"", ButtonState::normal},
                                                        {"_focus", ButtonState::focused},
                                                        {"_pressed", ButtonState::pressed},
                                                        {"_disabled", ButtonState::disabled}};
  // Eight glyphs by four states make 32 pictures, each named by the glyph and then the state's
  // suffix, such as face_play_pressed.
  for (const Glyph& glyph : glyphs)
    for (const auto& [suffix, state] : states) {
      // The lambda keeps its own copies of the draw function and the state, because it is stored
      // in the list and runs after these local arrays are gone.
      auto draw = glyph.draw;
      ButtonState button_state = state;
      pictures.push_back({std::string(glyph.name) + suffix, glyph.width, glyph.height,
                          [draw, button_state](Picture& p) { face(p, button_state, draw); }});
    }
}

void add_basic_pictures(std::vector<ArtPicture>& pictures) {
  const std::pair<const char*, ButtonState> buttons[] = {{"button", ButtonState::normal},
                                                         {"button_focus", ButtonState::focused},
                                                         {"button_pressed", ButtonState::pressed},
                                                         {"button_disabled", ButtonState::disabled}};
  // Buttons are 24 units square; the check boxes below are 22 by 20, which makes their box (the
  // height less 4) 16 units.
  for (const auto& [name, state] : buttons)
    pictures.push_back({name, 24, 24, [state](Picture& p) { phone::button(p, state); }});
  const std::pair<const char*, std::pair<bool, bool>> checks[] = {{"check_off", {false, false}},
                                                                  {"check_off_focus", {false, true}},
                                                                  {"check_on", {true, false}},
                                                                  {"check_on_focus", {true, true}}};
  for (const auto& [name, look] : checks)
    pictures.push_back({name, 22, 20, [look](Picture& p) { phone::check_box(p, look.first, look.second); }});

  // A flat 4-unit picture of the page background.
  pictures.push_back({"page", 4, 4, [](Picture& p) { p.fill_all(Paint::solid(phone::kBackground)); }});
  pictures.push_back({"title", 16, 24, [](Picture& p) { phone::title_strip(p); }});
  pictures.push_back({"panel", 24, 24, [](Picture& p) { phone::panel(p, phone::kWhite, phone::kBorderLight); }});
  // Radius 0 gives the dialog square corners filled to the edge.
  pictures.push_back({"dialog", 24, 24, [](Picture& p) { phone::panel(p, phone::kWhite, phone::kAccent, 0); }});
  pictures.push_back({"focus", 24, 24, [](Picture& p) { phone::focus_ring(p); }});

  // The volume bar's pieces are as tall as the bar, so that only their middles stretch along it.
  art::add_control_pictures(pictures, ControlArt{phone::kBorderLight, 3, 20, 20});
  pictures.push_back({"row_stripe", 16, 20, striped_row});
}

}  // namespace

int time_mark_middle(int line_width, int minute_of_day) {
  const int half = kTimeLabelWidth / 2;
  return half + (line_width - 2 * half) * minute_of_day / 1440 + kTimeLabelWidth / 2;
}

std::vector<ArtPicture> pictures() {
  // Each menu icon appears at 28 and at 36 units with the same draw function, since every icon
  // scales with the picture.
  std::vector<ArtPicture> pictures = {
      {"menu_alarms", 28, 28, menu_alarms},
      {"menu_skin", 28, 28, menu_skin},
      {"menu_clock", 28, 28, menu_clock},
      {"menu_sound", 28, 28, menu_sound},
      {"menu_preferences", 28, 28, menu_preferences},
      {"menu_alarms_large", 36, 36, menu_alarms},
      {"menu_skin_large", 36, 36, menu_skin},
      {"menu_clock_large", 36, 36, menu_clock},
      {"menu_sound_large", 36, 36, menu_sound},
      {"menu_preferences_large", 36, 36, menu_preferences},
      {"memo_none", 24, 24, [](Picture& p) { memo_state(p, 0); }},
      {"memo_present", 24, 24, [](Picture& p) { memo_state(p, 1); }},
      {"memo_recording", 24, 24, [](Picture& p) { memo_state(p, 2); }},
      {"timeline", kTimeLineSmall, 14, [](Picture& p) { time_line(p, false); }},
      {"timeline_selected", kTimeLineSmall, 14, [](Picture& p) { time_line(p, true); }},
      {"timeline_wide", kTimeLineLarge, 16, [](Picture& p) { time_line(p, false); }},
      {"timeline_wide_selected", kTimeLineLarge, 16, [](Picture& p) { time_line(p, true); }},
      {"timelabel", kTimeLabelWidth, 14, [](Picture& p) { time_label(p, false); }},
      {"timelabel_selected", kTimeLabelWidth, 14, [](Picture& p) { time_label(p, true); }},
      {"timelabel_wide", kTimeLabelWidth, 16, [](Picture& p) { time_label(p, false); }},
      {"timelabel_wide_selected", kTimeLabelWidth, 16, [](Picture& p) { time_label(p, true); }},
      {"cell_alarm", 16, 16, [](Picture& p) { month_cell(p, true, false); }},
      {"cell_alarm_selected", 16, 16, [](Picture& p) { month_cell(p, true, true); }},
      {"cell_selected", 16, 16, [](Picture& p) { month_cell(p, false, true); }},
      {"cell_today", 16, 16, today_mark},
      {"number", 24, 22, [](Picture& p) { numeric_field(p, false); }},
      {"number_focus", 24, 22, [](Picture& p) { numeric_field(p, true); }},
      {"digit_selection", 8, 22, digit_selection},
  };
  const std::pair<const char*, EventIcon> events[] = {
      {"event_signal", EventIcon::signal}, {"event_time", EventIcon::time}, {"event_note", EventIcon::note}};
  // Each event gets an off picture under its name and an on picture with _on added; with note_none
  // that makes seven event pictures.
  for (const auto& [name, icon] : events) {
    pictures.push_back({name, 20, 20, [icon](Picture& p) { event_icon(p, icon, false); }});
    pictures.push_back({std::string(name) + "_on", 20, 20, [icon](Picture& p) { event_icon(p, icon, true); }});
  }
  pictures.push_back({"event_note_none", 20, 20, [](Picture& p) { event_icon(p, EventIcon::note_none, false); }});
  // The faces come next, then the basic pictures, all at the end of the list.
  add_faces(pictures);
  add_basic_pictures(pictures);
  return pictures;
}

}  // namespace art::settings
