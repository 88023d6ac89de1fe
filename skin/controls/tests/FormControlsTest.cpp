// The fixture form on a Smartphone and two Pocket PC screens: where its frames, check boxes,
// buttons, picture and template panel land, what the form window shows, and how a panel
// made from a template form passes its children's events and focus on to the form.
#include <gtest/gtest.h>

#include <map>

#include "skin/controls/tests/ControlsTestSupport.h"

namespace {

using namespace controls_test;

struct Layout {
  std::string preset;
  Point form_size;
  std::map<std::string, std::string> rects;  // control id -> "(x,y wxh)"
  Point group_needs;                         // the template panel's design size
};

// The form is designed for 176 x 180 and fills the work area: 176 x 180 on the Smartphone,
// 240 x 268 on the small Pocket PC and 480 x 536 (a skin scale of 2) on the large one.
const Layout kLayouts[] = {
    {"smartphone-176x220",
     {176, 180},
     {{"frmTitle", "(0,0 176x20)"},
      {"chkAlarm", "(4,62 120x16)"},
      {"btnState", "(140,58 24x24)"},
      {"pnlGroup", "(4,100 100x44)"},
      {"picIcon", "(120,96 48x48)"},
      {"btnOk", "(4,150 60x24)"},
      {"btnCancel", "(112,150 60x24)"},
      {"btnInner", "(8,104 36x14)"},
      {"frmGrow", "(48,128 40x12)"}},
     {132, 44}},
    {"pocketpc-240x320",
     {240, 268},
     {{"frmTitle", "(0,0 240x20)"},
      {"chkAlarm", "(5,62 164x16)"},    // RATIO: 4 x 240 / 176, (4 + 120) x 240 / 176 - 5
      {"btnState", "(195,58 24x24)"},   // CENTER: (140 + 12) x 240 / 176 - 12
      {"pnlGroup", "(4,100 100x132)"},  // BOTH_SIDE: 44 - 180 + 268
      {"picIcon", "(120,96 48x48)"},
      {"btnOk", "(4,238 60x24)"},        // MAX_SIDE: 150 + 268 - 180
      {"btnCancel", "(176,238 60x24)"},  // MAX_SIDE both ways
      {"btnInner", "(8,104 36x14)"},     // inside the panel, from its corner
      {"frmGrow", "(48,128 40x12)"}},
     {132, 44}},
    {"pocketpc-480x640",
     {480, 536},
     {{"frmTitle", "(0,0 480x40)"},
      {"chkAlarm", "(10,124 328x32)"},
      {"btnState", "(390,116 48x48)"},
      {"pnlGroup", "(8,200 200x264)"},
      {"picIcon", "(240,192 96x96)"},
      {"btnOk", "(8,476 120x48)"},
      {"btnCancel", "(352,476 120x48)"},
      {"btnInner", "(16,208 72x28)"},
      {"frmGrow", "(96,256 80x24)"}},
     {264, 88}},
};

class FormLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(FormLayoutTest, controls_are_placed_by_their_anchors_in_the_work_area) {
  const Layout& layout = GetParam();
  ControlsFixture fixture(layout.preset);
  MainForm form(fixture.holder());
  show_and_paint(form);
  EXPECT_EQ(form.get_size(), layout.form_size);
  std::map<std::string, std::string> rects;
  for (const skinner::Control* control : form.children())
    if (layout.rects.count(MainForm::name(control))) rects[MainForm::name(control)] = rect_of(*control);
  for (const skinner::Control* control : form.group.inner().children())
    if (layout.rects.count(MainForm::name(control))) rects[MainForm::name(control)] = rect_of(*control);
  EXPECT_EQ(rects, layout.rects);
  // The auto-sized frame anchored BOTH_SIDE widens what the panel asks for by its text.
  EXPECT_EQ(form.group.get_design_size(), layout.group_needs);
  save_shot(*grab(form), "FormMain-" + layout.preset);
}

INSTANTIATE_TEST_SUITE_P(Profiles, FormLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           std::string name = info.param.preset;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

class FormPaintTest : public ::testing::Test {
 protected:
  ControlsFixture fixture_;
  MainForm form_{fixture_.holder()};
};

// Rows of `width` pixels: `ink` where a test-font character of `advance` inks (the first
// `advance - 1` columns of each cell, over `ascent` rows from `top`), else `ground`.
std::vector<std::string> text_rows(int width, int height, int left, int top, int characters, int advance, int ascent,
                                   char ink, char ground, const std::string& skip = {}) {
  std::vector<std::string> result(static_cast<std::size_t>(height),
                                  std::string(static_cast<std::size_t>(width), ground));
  for (int c = 0; c < characters; ++c) {
    if (c < static_cast<int>(skip.size()) && skip[static_cast<std::size_t>(c)] == ' ') continue;
    for (int y = top; y < top + ascent && y < height; ++y)
      for (int x = left + c * advance; x < left + c * advance + advance - 1 && x < width; ++x)
        result[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = ink;
  }
  return result;
}

TEST_F(FormPaintTest, frames_draw_their_text_where_alignment_wrap_and_ellipsis_put_it) {
  show_and_paint(form_);
  const auto target = grab(form_);
  save_shot(*target, "FormMain-paint");

  // The title: yellow "Alarm" (6-pixel cells, 9 rows of ink) on the blue bar with its black
  // bottom line, left-aligned after the 4-pixel border and centred on the bar's 20 rows.
  std::vector<std::string> title = text_rows(40, 20, 4, 4, 5, 6, 9, 'Y', 'B');
  title[19] = std::string(40, 'K');
  EXPECT_EQ(rows(*target, {0, 0}, {40, 20}), title);

  // Two lines from the top left, broken by the skin's marker; blanks show nothing.
  std::vector<std::string> wrapped = text_rows(80, 12, 0, 0, 10, 6, 9, 'K', 'W', "Wake me at");
  const std::vector<std::string> second = text_rows(80, 12, 0, 0, 5, 6, 9, 'K', 'W');
  wrapped.insert(wrapped.end(), second.begin(), second.end());
  EXPECT_EQ(rows(*target, {4, 24}, {80, 24}), wrapped);

  // "abcdefgh" in 32 pixels: "abcd" and the ellipsis.
  EXPECT_EQ(rows(*target, {88, 24}, {32, 12}), text_rows(32, 12, 0, 0, 5, 6, 9, 'B', 'W'));

  // "one two", then "three" with the ellipsis in place of the hidden "four".
  std::vector<std::string> multi = text_rows(48, 12, 0, 0, 7, 6, 9, 'R', 'W', "one two");
  const std::vector<std::string> cut = text_rows(48, 12, 0, 0, 6, 6, 9, 'R', 'W');
  multi.insert(multi.end(), cut.begin(), cut.end());
  EXPECT_EQ(rows(*target, {124, 24}, {48, 24}), multi);

  // Disabled, a frame draws in its disabled colour.
  form_.wrap.set_enabled(false);
  EXPECT_EQ(grab(form_)->at(4, 24), kGrey);
}

TEST_F(FormPaintTest, buttons_check_boxes_and_states_show_the_look_of_their_state) {
  show_and_paint(form_);
  const Point ok = form_.ok.position();
  auto look_of_ok = [&] { return grab(form_)->at(ok.x + 3, ok.y + 3); };

  // The check box took the focus when the form became active; OK is plain.
  EXPECT_TRUE(form_.alarm.is_focused());
  std::vector<std::string> plain = text_rows(60, 24, 24, 6, 2, 6, 9, 'K', 'C');
  for (auto [x, y] : {std::pair{0, 0}, {59, 0}, {0, 23}, {59, 23}}) plain[y][x] = 'W';
  EXPECT_EQ(rows(*grab(form_), ok, {60, 24}), plain);

  form_.ok.set_focus();
  EXPECT_EQ(look_of_ok(), kYellow);
  const HWND window = form_.hwnd();
  const Point inside{ok.x + 10, ok.y + 12};
  SendMessageW(window, WM_LBUTTONDOWN, 0, point_lparam(inside));
  EXPECT_EQ(look_of_ok(), kMagenta);
  SendMessageW(window, WM_LBUTTONUP, 0, point_lparam(inside));
  // Under the pen and focused: "HighlightedFocus", which falls back to "Highlighted".
  EXPECT_EQ(look_of_ok(), kGreen);
  SendMessageW(window, WM_MOUSEMOVE, 0, point_lparam({200, 30}));
  EXPECT_EQ(look_of_ok(), kYellow);
  form_.ok.set_enabled(false);
  EXPECT_EQ(look_of_ok(), kGrey);
  EXPECT_FALSE(form_.ok.is_focused());
  EXPECT_EQ(grab(form_)->at(ok.x + 24, ok.y + 6), kWhite);  // the disabled text colour

  // The check box: its box at the left of the nine-grid, the text after the border.
  const Point box = form_.alarm.position();
  EXPECT_EQ(grab(form_)->at(box.x + 1, box.y + 1), kBlack);
  EXPECT_EQ(grab(form_)->at(box.x + 7, box.y + 7), kWhite);
  EXPECT_EQ(grab(form_)->at(box.x + 20, box.y + 2), kBlack);  // "Ring"
  form_.alarm.set_checked(true);
  EXPECT_EQ(grab(form_)->at(box.x + 7, box.y + 7), kRed);
  // Pressed while checked: the checked set's "Pressed" falls back to "CheckedNormal", never
  // to the unchecked "Pressed".
  form_.alarm.set_pressed(true);
  EXPECT_EQ(grab(form_)->at(box.x + 7, box.y + 7), kRed);
  form_.alarm.set_pressed(false);  // the release clicks: unchecked again
  EXPECT_EQ(grab(form_)->at(box.x + 7, box.y + 7), kWhite);
  form_.alarm.set_pressed(true);
  EXPECT_EQ(grab(form_)->at(box.x + 7, box.y + 7), kGrey);

  const Point state = form_.state.position();
  EXPECT_EQ(grab(form_)->at(state.x + 12, state.y + 12), kRed);
  form_.state.click();
  EXPECT_EQ(grab(form_)->at(state.x + 12, state.y + 12), kGreen);
  form_.state.click();
  EXPECT_EQ(grab(form_)->at(state.x + 12, state.y + 12), kBlue);
}

TEST_F(FormPaintTest, the_picture_is_shrunk_to_fit_and_centred) {
  show_and_paint(form_);
  const auto target = grab(form_);
  // The 64 x 32 icon (red left, blue right) in 48 x 48: 48 x 24, 12 rows down.
  std::vector<std::string> expected(48, std::string(48, 'W'));
  for (int y = 12; y < 36; ++y)
    for (int x = 0; x < 48; ++x)
      expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = x < 24 ? 'R' : 'B';
  EXPECT_EQ(rows(*target, form_.icon.position(), {48, 48}), expected);
}

TEST_F(FormPaintTest, the_panel_draws_its_template_background_and_is_hit_only_where_it_shows) {
  show_and_paint(form_);
  const auto target = grab(form_);
  const Point panel = form_.group.position();  // (4, 100), 100 x 132 on this screen
  // The template form's background replaces the panel's own: no blue bar inside.
  EXPECT_EQ(target->at(panel.x + 80, panel.y + 10), kGreen);
  EXPECT_EQ(target->at(panel.x + 45, panel.y + 60), kWhite);  // its transparent quarter
  EXPECT_EQ(target->at(form_.inner.position().x + 2, form_.inner.position().y + 2), kCyan);

  struct Case {
    Point point;
    bool hit;
  };
  const Case cases[] = {
      {{panel.x + 80, panel.y + 10}, true},    // opaque background
      {{panel.x + 45, panel.y + 60}, false},   // transparent background
      {{panel.x + 10, panel.y + 6}, true},     // a child in the transparent quarter
      {{panel.x + 100, panel.y + 30}, false},  // outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.point, {}));
    EXPECT_EQ(form_.group.hit_test(c.point), c.hit);
    EXPECT_EQ(form_.hit_control(c.point) == &form_.group, c.hit);
  }
}

TEST_F(FormPaintTest, a_reloaded_form_keeps_the_panel_template_its_controls_and_their_places) {
  show_and_paint(form_);
  const std::string inner_rect = rect_of(form_.inner);
  form_.alarm.set_checked(true);
  form_.load();
  const Point panel = form_.group.position();
  const auto target = grab(form_);
  EXPECT_EQ(target->at(panel.x + 80, panel.y + 10), kGreen);
  EXPECT_EQ(rect_of(form_.inner), inner_rect);
  ASSERT_NE(form_.group.inner().find_control(u"frmGrow"), nullptr);
  EXPECT_EQ(rect_of(*form_.group.inner().find_control(u"frmGrow")), "(48,128 40x12)");
  EXPECT_EQ(form_.title.text(), u"Alarm");
  EXPECT_EQ(form_.alarm.text(), u"Ringing");
}

TEST_F(FormPaintTest, a_panel_without_a_background_takes_the_pen_everywhere_in_its_rectangle) {
  skinner::ControlPanel bare(form_, u"", Mode::code);
  EXPECT_TRUE(bare.background().empty());
  bare.set_rect({10, 10}, {20, 20});
  EXPECT_TRUE(bare.hit_test({10, 10}));
  EXPECT_TRUE(bare.hit_test({29, 29}));
  EXPECT_FALSE(bare.hit_test({30, 29}));
}

TEST_F(FormPaintTest, events_and_focus_inside_a_template_panel_reach_the_form_through_the_panel) {
  show_and_paint(form_);
  form_.journal.clear();
  const Point inner = form_.inner.position();
  const HWND window = form_.hwnd();
  SendMessageW(window, WM_LBUTTONDOWN, 0, point_lparam({inner.x + 5, inner.y + 5}));
  SendMessageW(window, WM_LBUTTONUP, 0, point_lparam({inner.x + 5, inner.y + 5}));
  EXPECT_EQ(form_.journal, (std::vector<std::string>{"pressed btnInner 0", "click btnInner 13,109"}));
  // The pen gave the panel the focus of the form and the button that of the panel, without
  // a focus-changed event.
  EXPECT_EQ(form_.focused_control(), &form_.group);
  EXPECT_EQ(form_.group.inner().focused_control(), &form_.inner);
  EXPECT_TRUE(form_.inner.is_focused());

  form_.alarm.set_focus();
  EXPECT_FALSE(form_.inner.is_focused());
  form_.journal.clear();
  form_.inner.set_focus();
  EXPECT_EQ(form_.journal, (std::vector<std::string>{"focus pnlGroup"}));
  EXPECT_EQ(form_.focused_control(), &form_.group);
  EXPECT_TRUE(form_.inner.is_focused());

  // Keys go to the panel's focused child first.
  form_.journal.clear();
  EXPECT_TRUE(form_.on_key_down(skinner::key::ACTION));
  EXPECT_TRUE(form_.on_key_up(skinner::key::ACTION));
  EXPECT_EQ(form_.journal,
            (std::vector<std::string>{"pressed btnInner 1", "pressed btnInner 0", "click btnInner 26,111"}));
}

TEST(SmartphoneFormTest, a_named_button_that_wants_the_focus_is_a_soft_key_entry_and_is_not_drawn) {
  ControlsFixture fixture("smartphone-176x220");
  MainForm form(fixture.holder());
  show_and_paint(form);
  ASSERT_NE(form.ok.platform_part(), nullptr);
  EXPECT_FALSE(form.ok.platform_part()->shown());
  EXPECT_FALSE(form.ok.wants_focus());
  EXPECT_FALSE(form.ok.hit_test({form.ok.position().x + 10, form.ok.position().y + 10}));
  EXPECT_EQ(grab(form)->at(form.ok.position().x + 3, form.ok.position().y + 3), kWhite);
  // The soft key names the button: that clicks it.
  form.journal.clear();
  EXPECT_TRUE(form.ok.on_command(u"btnOk"));
  EXPECT_EQ(form.journal, (std::vector<std::string>{"click btnOk 34,162"}));
  // A picture control wants no focus: it stays drawn. The multi-state button is an entry too.
  EXPECT_TRUE(form.icon.platform_part()->shown());
  EXPECT_EQ(grab(form)->at(form.icon.position().x + 2, form.icon.position().y + 14), kRed);
  EXPECT_FALSE(form.state.platform_part()->shown());
}

}  // namespace
