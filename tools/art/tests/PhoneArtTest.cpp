#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tools/art/PhoneArt.h"

namespace art::phone {
namespace {

// Whether two pixels differ by more than `tolerance` in any channel.
bool differ(const Rgba& a, const Rgba& b, int tolerance) {
  return std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance || std::abs(a.b - b.b) > tolerance ||
         std::abs(a.a - b.a) > tolerance;
}

// The first column (x) or row (y) inside [from, to) that differs from its neighbour before it
// by more than the tolerance; -1 when there is none. A skin stretches that band, so a
// corner or an edge inside it would come out smeared.
int first_break(const Picture& picture, bool along_x, int from, int to, int tolerance) {
  int across = along_x ? picture.height() : picture.width();
  for (int line = from + 1; line < to; ++line)
    for (int i = 0; i < across; ++i) {
      Rgba here = along_x ? picture.at(line, i) : picture.at(i, line);
      Rgba before = along_x ? picture.at(line - 1, i) : picture.at(i, line - 1);
      if (differ(here, before, tolerance)) return line;
    }
  return -1;
}

struct Stretchable {
  std::string name;
  int width;
  int height;
  // The fixed borders the header promises (design units); 0 where the axis does not stretch.
  int border_x;
  int border_y;
  std::function<void(Picture&)> draw;
};

TEST(PhoneArtTest, stretchable_pieces_keep_their_corners_inside_the_promised_borders) {
  const Stretchable pieces[] = {
      {"text field", 24, 22, 4, 4, [](Picture& p) { text_field(p, ButtonState::normal); }},
      {"focused text field", 24, 22, 4, 4, [](Picture& p) { text_field(p, ButtonState::focused); }},
      {"field focus ring", 24, 22, 4, 4, [](Picture& p) { field_focus_ring(p); }},
      {"vertical thumb", 12, 24, 0, 8, [](Picture& p) { scroll_thumb(p, true, false); }},
      {"horizontal thumb", 24, 12, 8, 0, [](Picture& p) { scroll_thumb(p, false, true); }},
      {"scroll track", 16, 16, 4, 4, [](Picture& p) { scroll_track(p); }},
      {"selected row", 16, 20, 1, 0, [](Picture& p) { list_row(p, RowState::selected); }},
      {"tab cell", 16, 22, 5, 0, [](Picture& p) { tab_cell(p, RowState::normal); }},
      {"slider groove", 24, 16, 5, 0, [](Picture& p) { groove(p, kWhite, kAccent, kBorder); }},
      {"tab page", 24, 24, 2, 2, [](Picture& p) { tab_page(p); }},
  };
  for (const Stretchable& piece : pieces) {
    for (int scale : {1, 2}) {
      Picture picture(piece.width, piece.height, scale);
      piece.draw(picture);
      if (piece.border_x > 0) {
        EXPECT_EQ(first_break(picture, true, piece.border_x * scale, (piece.width - piece.border_x) * scale, 0), -1)
            << piece.name << " at scale " << scale;
      }
      // Vertical gradients change a little from row to row; an edge changes a lot.
      if (piece.border_y > 0) {
        EXPECT_EQ(first_break(picture, false, piece.border_y * scale, (piece.height - piece.border_y) * scale, 6), -1)
            << piece.name << " at scale " << scale;
      }
    }
  }
}

// A triangle's centre of mass lies a third of the way from its base to its tip, so it sits
// on the side opposite to where the arrow points.
TEST(PhoneArtTest, arrows_point_the_way_they_are_named) {
  struct Case {
    Direction direction;
    int dx;  // the sign of the centre of mass's offset from the middle
    int dy;
  };
  const Case cases[] = {
      {Direction::up, 0, 1}, {Direction::down, 0, -1}, {Direction::left, 1, 0}, {Direction::right, -1, 0}};
  for (const Case& c : cases) {
    Picture picture(20, 20, 1);
    arrow(picture, c.direction, 10, 10, 12, kText);
    double mass = 0;
    double sum_x = 0;
    double sum_y = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        double a = picture.at(x, y).a;
        mass += a;
        sum_x += a * (x + 0.5);
        sum_y += a * (y + 0.5);
      }
    ASSERT_GT(mass, 0);
    double offset_x = sum_x / mass - 10;
    double offset_y = sum_y / mass - 10;
    int direction = static_cast<int>(c.direction);
    if (c.dx == 0) {
      EXPECT_NEAR(offset_x, 0, 0.05) << direction;
    } else {
      EXPECT_GT(offset_x * c.dx, 0.5) << direction;
    }
    if (c.dy == 0) {
      EXPECT_NEAR(offset_y, 0, 0.05) << direction;
    } else {
      EXPECT_GT(offset_y * c.dy, 0.5) << direction;
    }
  }
}

}  // namespace
}  // namespace art::phone
