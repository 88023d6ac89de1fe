// The picture control: a picture shrunk to fit (never enlarged) and placed by its
// alignments, drawn stretched as a whole; it takes neither the pen nor the focus.
#include <gtest/gtest.h>

#include "skin/controls/tests/ControlsTestSupport.h"

namespace {

using namespace controls_test;

// Each test gets a fresh skin engine from the fixture and a form named FormPictures built on it.
class PictureControlTest : public ::testing::Test {
 protected:
  // Takes the Picture property of a control in FormPictures straight from the engine, so the tests
  // know the expected sizes, such as the photo's 200 x 100, without a control of their own.
  skinner::Picture skin_picture(std::u16string_view control) {
    return fixture_.holder().get_picture(u"FormPictures", control, u"Picture", {});
  }

  ControlsFixture fixture_;
  // Declared after fixture_ on purpose: members are built in declaration order, so the holder
  // exists before the form asks for it.
  skinner::Form form_{nullptr, fixture_.holder(), u"FormPictures"};
};

// The picture scales by the smaller of the two room-to-picture ratios, capped at 1. For example,
// the photo in a 30 x 100 room scales by 30/200 = 0.15 to 30 x 15 and is centred at 20 + (100 -
// 15) / 2 = 62. A ratio of 70/200 must still give exactly 35 rows.
TEST_F(PictureControlTest, pictures_are_shrunk_to_fit_never_enlarged_and_placed_by_the_alignments) {
  const skinner::Picture photo = skin_picture(u"picPhoto");    // 200 x 100
  const skinner::Picture square = skin_picture(u"picSquare");  // 50 x 50
  ASSERT_EQ(photo.get_size(), (Point{200, 100}));
  using skinner::horizontal::LEFT;
  using skinner::horizontal::RIGHT;
  using skinner::vertical::BOTTOM;
  using skinner::vertical::TOP;
  constexpr int kCentre = 1;
  struct Case {
    std::string name;
    const skinner::Picture* picture;
    Point size;
    int horizontal;
    int vertical;
    std::string drawn;  // relative to the control at (10, 20)
  };
  const Case cases[] = {
      {"wide, centred", &photo, {100, 100}, kCentre, kCentre, "(10,45 100x50)"},
      {"small, centred", &square, {100, 100}, kCentre, kCentre, "(35,45 50x50)"},
      {"wide, top left", &photo, {100, 100}, LEFT, TOP, "(10,20 100x50)"},
      {"wide, bottom right", &photo, {100, 100}, RIGHT, BOTTOM, "(10,70 100x50)"},
      {"small, bottom right", &square, {100, 100}, RIGHT, BOTTOM, "(60,70 50x50)"},
      {"narrow room", &photo, {30, 100}, kCentre, kCentre, "(10,62 30x15)"},
      {"both axes too small", &square, {30, 40}, LEFT, TOP, "(10,20 30x30)"},
      {"a ratio that is not exact in binary", &photo, {70, 100}, LEFT, TOP, "(10,20 70x35)"},
      {"no room", &square, {0, 40}, LEFT, TOP, "(10,20 0x0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds a new control with an empty id in code mode, so nothing from the skin
    // overrides the picture, rectangle or alignment that are set next.
    skinner::ControlPicture control(form_, u"", Mode::code);
    control.set_rect({10, 20}, c.size);
    control.set_picture(*c.picture);
    control.set_picture_alignment(c.horizontal, c.vertical);
    const auto [position, size] = control.picture_rect();
    EXPECT_EQ(describe(position, size), c.drawn);
  }
}

// The 200 x 100 photo shrinks by 0.1 to 20 x 10 in the 20 x 20 control. Left at its default
// alignment, it fills rows 5 to 14 and leaves the white rows above and below untouched.
TEST_F(PictureControlTest, the_picture_is_drawn_stretched_into_its_place_and_nothing_else) {
  skinner::ControlPicture control(form_, u"", Mode::code);
  control.set_rect({0, 0}, {20, 20});
  Target target(20, 20, 32);
  target.fill(kWhite);
  skinner::Canvas canvas(target.dc(), {0, 0}, {20, 20});
  // Without a picture nothing is drawn.
  EXPECT_FALSE(control.paint(canvas, {0, 0}, {20, 20}));
  control.set_picture(skin_picture(u"picPhoto"));
  EXPECT_TRUE(control.paint(canvas, {0, 0}, {20, 20}));
  std::vector<std::string> expected(20, std::string(20, 'W'));
  for (int y = 5; y < 15; ++y) expected[static_cast<std::size_t>(y)] = std::string(20, 'G');
  EXPECT_EQ(rows(target, {0, 0}, {20, 20}), expected);
}

TEST_F(PictureControlTest, a_picture_control_takes_neither_the_pen_nor_the_focus) {
  // In named mode the control takes its picture from the skin entry picPhoto, as the 200 x 100
  // size shows. It still refuses the pen and the focus.
  skinner::ControlPicture control(form_, u"picPhoto", Mode::named);
  control.set_rect({0, 0}, {50, 50});
  EXPECT_FALSE(control.hit_test({25, 25}));
  EXPECT_FALSE(control.wants_focus());
  EXPECT_EQ(control.picture().get_size(), (Point{200, 100}));
}

}  // namespace
