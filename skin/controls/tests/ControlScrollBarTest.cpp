// The scroll bar keeps Min ≤ Max, 0 ≤ Page ≤ Max − Min and Min ≤ Position ≤ Max − Page, places
// its five buttons along its length, repeats a held button 0.6 s after the press and then
// every 0.1 s, and follows a dragged thumb; the scroll view shows exactly the bars a content
// needs.
#include <gtest/gtest.h>

#include <map>

#include "skin/controls/ControlScrollBar.h"
#include "skin/controls/tests/GridTestSupport.h"
#include "skin/tests/FormTestSupport.h"

namespace {

using namespace grid_test;
using form_test::Rect;
using Role = skinner::ControlScrollButton::Role;

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override { show(form_); }

  // A vertical bar of the fixture kind at (100, 20), 10 x `height`.
  std::unique_ptr<skinner::ControlScrollBar> vertical_bar(int height = 120) {
    auto bar = std::make_unique<skinner::ControlScrollBar>(form_, u"KindVScroll");
    bar->set_rect({100, 20}, {10, height});
    return bar;
  }
  int scrolled() const { return static_cast<int>(form_.events("scrolled").size()); }

  GridFixture fixture_;
  GridForm form_{fixture_.holder()};
};

TEST_F(ScrollBarTest, every_change_keeps_the_range_the_page_and_the_position_consistent) {
  struct Case {
    std::string name;
    std::function<void(skinner::ControlScrollBar&)> change;
    int min, max, page, position;
    int notifications;
  };
  // Each starts from Min 0, Max 10, Page 4, Position 5.
  const Case cases[] = {
      {"position past the end stops at Max - Page", [](auto& bar) { bar.set_position(9, false); }, 0, 10, 4, 6, 1},
      {"position before the start stops at Min", [](auto& bar) { bar.set_position(-3, false); }, 0, 10, 4, 0, 1},
      {"an unchanged position raises nothing", [](auto& bar) { bar.set_position(5, true); }, 0, 10, 4, 5, 0},
      {"a page larger than the range", [](auto& bar) { bar.set_page(20); }, 0, 10, 10, 0, 1},
      {"a negative page", [](auto& bar) { bar.set_page(-2); }, 0, 10, 0, 5, 0},
      {"Max below Min is raised to Min", [](auto& bar) { bar.set_range(5, 3); }, 5, 5, 0, 5, 0},
      {"a shorter range pulls the position back", [](auto& bar) { bar.set_range(0, 7); }, 0, 7, 4, 3, 1},
      {"a later Min pushes the position on", [](auto& bar) { bar.set_range(6, 20); }, 6, 20, 4, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bar = vertical_bar();
    bar->set_range(0, 10);
    bar->set_page(4);
    bar->set_position(5, false);
    form_.journal.clear();
    c.change(*bar);
    EXPECT_EQ(bar->get_min(), c.min);
    EXPECT_EQ(bar->get_max(), c.max);
    EXPECT_EQ(bar->get_page(), c.page);
    EXPECT_EQ(bar->get_position(), c.position);
    EXPECT_EQ(scrolled(), c.notifications);
    EXPECT_EQ(form_.events("scrolled"), std::vector<std::string>(c.notifications, "scrolled bar"));
  }
}

// The fixture's vertical bar: arrows of 10, a thumb whose picture has 2-pixel fixed borders
// (4 along the bar), so a 120-long bar has a track of 96.
TEST_F(ScrollBarTest, a_vertical_bar_places_its_buttons_by_position_and_page) {
  struct Case {
    std::string name;
    int min, max, page, position;
    Rect before, thumb, after;
  };
  const Case cases[] = {
      // Thumb at 30 + 96 x 3/10, 96 x 3/10 left after it.
      {"inside", 0, 10, 4, 3, {100, 30, 10, 28}, {100, 58, 10, 44}, {100, 102, 10, 28}},
      {"at the end", 0, 10, 4, 6, {100, 30, 10, 57}, {100, 87, 10, 43}, {100, 130, 10, 0}},
      {"a small page keeps the thumb's borders", 0, 100, 10, 0, {100, 30, 10, 0}, {100, 30, 10, 14}, {100, 44, 10, 86}},
      {"Max = Min: the thumb fills the track", 0, 0, 1, 0, {100, 30, 10, 0}, {100, 30, 10, 100}, {100, 130, 10, 0}},
      {"a range that does not start at 0", 50, 60, 4, 53, {100, 30, 10, 28}, {100, 58, 10, 44}, {100, 102, 10, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bar = vertical_bar();
    bar->set_range(c.min, c.max);
    bar->set_page(c.page);
    bar->set_position(c.position, false);
    EXPECT_EQ(bar->track_length(), 96);
    EXPECT_EQ(form_test::rect_of(bar->button(Role::DECREMENT)), (Rect{100, 20, 10, 10}));
    EXPECT_EQ(form_test::rect_of(bar->button(Role::INCREMENT)), (Rect{100, 130, 10, 10}));
    EXPECT_EQ(form_test::rect_of(bar->button(Role::PAGE_BEFORE)), c.before);
    EXPECT_EQ(form_test::rect_of(bar->button(Role::THUMB)), c.thumb);
    EXPECT_EQ(form_test::rect_of(bar->button(Role::PAGE_AFTER)), c.after);
  }
}

TEST_F(ScrollBarTest, a_bar_whose_kind_names_no_button_kinds_still_lays_out_and_scrolls) {
  // The horizontal kind: arrows of 8, no pictures, so the thumb has no minimum length.
  skinner::ControlScrollBar bar(form_, u"KindHScroll");
  bar.set_rect({0, 100}, {100, 8});
  bar.set_range(0, 10);
  bar.set_page(5);
  bar.set_position(5, false);
  EXPECT_FALSE(bar.is_vertical());
  EXPECT_EQ(bar.track_length(), 84);
  EXPECT_EQ(form_test::rect_of(bar.button(Role::DECREMENT)), (Rect{0, 100, 8, 8}));
  EXPECT_EQ(form_test::rect_of(bar.button(Role::INCREMENT)), (Rect{92, 100, 8, 8}));
  EXPECT_EQ(form_test::rect_of(bar.button(Role::PAGE_BEFORE)), (Rect{8, 100, 42, 8}));
  EXPECT_EQ(form_test::rect_of(bar.button(Role::THUMB)), (Rect{50, 100, 42, 8}));
  EXPECT_EQ(form_test::rect_of(bar.button(Role::PAGE_AFTER)), (Rect{92, 100, 0, 8}));
  tap(form_, {4, 104});
  EXPECT_EQ(bar.get_position(), 4);
  EXPECT_FALSE(bar.button(Role::THUMB).wants_focus());
}

TEST_F(ScrollBarTest, each_button_moves_the_position_at_the_press_and_repeats_from_0_6_s_every_0_1_s) {
  struct Case {
    std::string name;
    Point press;
    int step;  // per action
  };
  // Range 0..1000, page 10, position 500: the thumb lies at 30 + 48 = 78, 5 long.
  const Case cases[] = {
      {"decrement arrow", {105, 25}, -1},
      {"increment arrow", {105, 135}, 1},
      {"page area before the thumb", {105, 40}, -10},
      {"page area after the thumb", {105, 120}, 10},
      {"thumb", {105, 80}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bar = vertical_bar();
    bar->set_range(0, 1000);
    bar->set_page(10);
    bar->set_position(500, false);
    ASSERT_EQ(form_test::rect_of(bar->button(Role::THUMB)), (Rect{100, 78, 10, 5}));
    std::map<int, int> changes;  // ms after the press -> position
    int last = bar->get_position();
    pen(form_, WM_LBUTTONDOWN, c.press);
    for (int elapsed = 0; elapsed <= 1050; elapsed += 10) {
      if (bar->get_position() != last) changes[elapsed] = last = bar->get_position();
      fixture_.advance(10);
    }
    pen(form_, WM_LBUTTONUP, c.press);
    fixture_.advance(1000);
    std::map<int, int> expected;
    if (c.step != 0)
      for (int i = 0; i < 6; ++i) expected[i == 0 ? 0 : 500 + 100 * i] = 500 + c.step * (i + 1);
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(bar->get_position(), 500 + 6 * c.step) << "moved after the release";
  }
}

TEST_F(ScrollBarTest, a_button_disabled_while_held_does_not_repeat) {
  auto bar = vertical_bar();
  bar->set_range(0, 100);
  bar->set_page(10);
  pen(form_, WM_LBUTTONDOWN, {105, 135});
  EXPECT_EQ(bar->get_position(), 1);
  bar->button(Role::INCREMENT).set_enabled(false);
  fixture_.advance(1000);
  EXPECT_EQ(bar->get_position(), 1);
  pen(form_, WM_LBUTTONUP, {105, 135});
}

TEST_F(ScrollBarTest, dragging_the_thumb_follows_the_pen_and_stops_at_both_ends) {
  auto bar = vertical_bar();
  bar->set_range(0, 10);
  bar->set_page(4);
  ASSERT_EQ(form_test::rect_of(bar->button(Role::THUMB)), (Rect{100, 30, 10, 43}));
  // Pressed 5 below the thumb's top: the thumb's top follows the pen 5 above it.
  pen(form_, WM_LBUTTONDOWN, {105, 35});
  struct Step {
    Point pen;
    int position;
  };
  const Step steps[] = {
      {{105, 500}, 6},  // the far end: Max, clamped to Max - Page
      {{105, 83}, 5},   // half the 96-long track below its start
      {{300, 82}, 4},   // off to the side still drags
      {{105, -100}, 0},
  };
  for (const Step& step : steps) {
    pen(form_, WM_MOUSEMOVE, step.pen);
    EXPECT_EQ(bar->get_position(), step.position) << step.pen.y;
  }
  pen(form_, WM_LBUTTONUP, {105, -100});
  pen(form_, WM_MOUSEMOVE, {105, 500});
  EXPECT_EQ(bar->get_position(), 0) << "released";

  // A bar just long enough for its arrows and the thumb's borders has no track: Min.
  bar.reset();
  auto short_bar = vertical_bar(24);
  short_bar->set_range(2, 12);
  short_bar->set_page(4);
  ASSERT_EQ(short_bar->track_length(), 0);
  pen(form_, WM_LBUTTONDOWN, {105, 31});
  pen(form_, WM_MOUSEMOVE, {105, 300});
  EXPECT_EQ(short_bar->get_position(), 2);
  pen(form_, WM_LBUTTONUP, {105, 300});
}

TEST_F(ScrollBarTest, a_reloaded_bar_places_its_buttons_again_rather_than_by_their_anchors) {
  auto bar = vertical_bar();
  bar->set_range(0, 10);
  bar->set_page(4);
  bar->set_position(3, false);
  bar->load();
  EXPECT_EQ(form_test::rect_of(bar->button(Role::THUMB)), (Rect{100, 58, 10, 44}));
}

// viewPlain: 100 x 80 with content insets (2,3) and (4,5), so 94 x 72 without bars; a
// vertical bar takes 1 + 10 + 1 of the width, a horizontal one 1 + 8 + 1 of the height.
TEST_F(ScrollBarTest, the_scroll_view_shows_the_bars_its_content_needs) {
  struct Case {
    std::string name;
    Point needed;
    bool vertical, horizontal;
    Point content;
  };
  const Case cases[] = {
      {"none", {50, 50}, false, false, {94, 72}},
      {"exactly fitting", {94, 72}, false, false, {94, 72}},
      {"vertical", {50, 100}, true, false, {82, 72}},
      {"horizontal", {120, 50}, false, true, {94, 62}},
      {"both: the vertical bar took the width", {90, 100}, true, true, {82, 62}},
      {"both: the horizontal bar took the height", {120, 70}, true, true, {82, 62}},
  };
  JournalForm cells(fixture_.holder(), u"FormCells");
  skinner::ControlScrollView view(cells, u"viewPlain", Mode::named);
  form_test::Probe content(view.inner(), u"content", nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.layout_content(&content, c.needed);
    view.place_bars();
    EXPECT_EQ(view.needs_vertical_bar(), c.vertical);
    EXPECT_EQ(view.needs_horizontal_bar(), c.horizontal);
    EXPECT_EQ(view.vertical_bar().own_visible(), c.vertical);
    EXPECT_EQ(view.horizontal_bar().own_visible(), c.horizontal);
    EXPECT_EQ(view.content_position(), (Point{2, 3}));
    EXPECT_EQ(view.content_size(), c.content);
    EXPECT_EQ(form_test::rect_of(content), (Rect{2, 3, c.content.x, c.content.y}));
    EXPECT_EQ(form_test::rect_of(view.vertical_bar()), (Rect{2 + c.content.x + 1, 4, 10, c.content.y - 2}));
    EXPECT_EQ(form_test::rect_of(view.horizontal_bar()), (Rect{3, 3 + c.content.y + 1, c.content.x - 2, 8}));
  }
  // A new rectangle lays the last content out again.
  view.layout_content(&content, {90, 100});
  view.set_rect({0, 0}, {200, 200});
  EXPECT_FALSE(view.needs_vertical_bar());
  EXPECT_FALSE(view.needs_horizontal_bar());
  EXPECT_EQ(form_test::rect_of(content), (Rect{2, 3, 194, 192}));
  EXPECT_FALSE(view.vertical_bar().wants_focus());
}

}  // namespace

namespace {

TEST(ScrollBarSkin, a_skin_that_sets_the_range_or_the_page_is_reported_and_not_followed) {
  grid_test::GridFixture fixture("pocketpc-240x320", {{u"Maw", u"Max"}, {u"Pagd", u"Page"}});
  grid_test::JournalForm form(fixture.holder(), u"FormGrid");
  skinner::ControlScrollBar bar(form, u"KindVScroll");
  EXPECT_EQ(bar.max_button_size(), 10);
  EXPECT_EQ(bar.get_max(), 0);
  bar.set_range(0, 10);
  EXPECT_EQ(bar.get_page(), 0);
  grid_test::GridFixture::pump();
  std::vector<std::string> texts;
  for (const auto& box : platform::shell::testing::shown_message_boxes()) texts.push_back(form_test::narrow(box.text));
  EXPECT_EQ(texts, (std::vector<std::string>{"Form {}\nControl {KindVScroll}\nCount Property {Max}\n",
                                             "Form {}\nControl {KindVScroll}\nCount Property {Page}\n"}));
}

}  // namespace
