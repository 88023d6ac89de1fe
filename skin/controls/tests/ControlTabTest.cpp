// The tab control in a form filling the work area: where the header, its scroll buttons and
// the pages go for captions that fit and that do not, with and without stretching; pages
// switched by keys, by a tap on a header cell and by commands; the Smartphone's sub-menu in
// place of the header; and pages that go away.
#include <gtest/gtest.h>

#include <memory>

#include "base/ActiveScheduler.h"
#include "platform/testing/support/VirtualClock.h"
#include "skin/controls/ControlTab.h"
#include "skin/controls/tests/ControlsTestSupport.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/tests/MenuTestSupport.h"

namespace {

using namespace controls_test;
using skinner::ControlTab;
using skinner::ControlTabPage;
namespace hooks = platform::shell::testing;

// The header's cells are blue with white text in the small font (6-pixel advance), the
// current one red with yellow text in the wide font (8-pixel advance); pages are green.
const std::string kTabSkin = R"(<skin devices="SP">
  <sizes><size width="176" height="220" dpi="96"/><size width="240" height="320" dpi="96"/></sizes>
  <fonts>
    <font id="small" size="9" face="Tahoma"/>
    <font id="wide" size="12" face="Tahoma"/>
  </fonts>
  <pictures>
    <picture name="page" file="art/page.png"/>
    <picture name="cell" file="art/cell.png"/>
    <picture name="current" file="art/current.png"/>
    <picture name="arrow" file="art/arrow.png"/>
  </pictures>
  <form name="FormTab">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <control name="tab" class="Tab">
      <point name="Size" x="176" y="180"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <string name="AnchorY" value="BOTH_SIDE"/>
      <string name="FormTemplate" value="FormPages"/>
      <string name="KindGrid" value="KindHeader"/>
      <string name="KindMin" value="KindArrow"/>
      <string name="KindMax" value="KindArrow"/>
      <integer name="HeaderHeight" value="20"/>
      <integer name="ButtonWidth" value="16"/>
      <integer name="TextBorder" value="4"/>
    </control>
    <control name="tabBottom" class="Tab">
      <point name="Size" x="176" y="180"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <string name="AnchorY" value="BOTH_SIDE"/>
      <string name="FormTemplate" value="FormPages"/>
      <string name="KindGrid" value="KindHeader"/>
      <integer name="HeaderHeight" value="20"/>
      <integer name="TextBorder" value="4"/>
      <string name="Orientation" value="BOTTOM"/>
    </control>
  </form>
  <form name="FormPages">
    <point name="Size" x="176" y="180"/>
    <control name="pgDay" class="TabPage">
      <string name="Text" value="lblDay"/>
      <picture name="Background" ref="page" middle="stretch"/>
    </control>
    <control name="pgWeek" class="TabPage">
      <string name="Text" value="lblWeek"/>
      <picture name="Background" ref="page" middle="stretch"/>
    </control>
    <control name="pgMonth" class="TabPage">
      <string name="Text" value="lblMonth"/>
      <picture name="Background" ref="page" middle="stretch"/>
    </control>
  </form>
  <kind name="KindHeader" class="Grid">
    <look name="ItemNormal" picture="cell" middle="stretch" font="small" colour="#FFFFFF"/>
    <look name="ItemSelection" picture="current" middle="stretch" font="wide" colour="#FFFF00"/>
  </kind>
  <kind name="KindArrow" class="Button">
    <look name="Normal" picture="arrow" middle="stretch"/>
  </kind>
</skin>
)";

// A fresh device of the profile with the tab skin loaded, and the shell's hooks reset.
class TabFixture {
 public:
  // Each fixture builds its own device from a preset profile with the test font and a 32-bit
  // screen. The engine and its hooks are then set up in the constructor body below.
  explicit TabFixture(const std::string& preset) : device_("font = test\nscreen_bits = 32", preset) {
    // The grids' hold timers run on the scheduler; time stands still unless a test moves it.
    clock_ = std::make_unique<platform::testing::VirtualClock>(SYSTEMTIME{2024, 3, 2, 12, 9, 0, 0, 0});
    scheduler_ = std::make_unique<CActiveScheduler>();
    // The scheduler is installed before any skin loads, so grids and buttons made later find it.
    scheduler_->install();
    // Hooks left over from an earlier fixture are cleared first, then set to answer message boxes
    // and gestures instead of waiting for them.
    hooks::reset_hooks();
    hooks::answer_message_boxes();
    hooks::answer_gestures(0);
    // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's own writable buffer.
    // A failure throws instead of going on with an unusable folder.
    std::string pattern = (fs::temp_directory_path() / "bellwick-tab-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    art_folder_ = pattern;
    // Each picture is a single colour letter, matching the colours named above kTabSkin: green
    // pages, blue cells, a red current cell and yellow arrows.
    write_art(art_folder_ / "art/page.png", {"G"});
    write_art(art_folder_ / "art/cell.png", {"B"});
    write_art(art_folder_ / "art/current.png", {"R"});
    write_art(art_folder_ / "art/arrow.png", {"Y"});
    // The skin text is compiled against the art folder, archived and written into the device's
    // file system, where load_skin reads it.
    device_.write("\\Program Files\\Bellwick\\tab.skin",
                  skin_test::archive_of(skin_test::compile(kTabSkin, art_folder_)));
    // The language file maps the caption ids used by the pages to their texts, one CRLF-ended line
    // each.
    platform::testing::write_host(device_.host("\\Program Files\\Bellwick\\en.lng"),
                                  "lblDay Day\r\nlblWeek Week\r\nlblMonth Month\r\n");
    holder_ = skinner::create_skin_engine();
    const platform::device::Profile& profile = platform::device::profile();
    // The skin gets the screen size and the work area's size, the area the forms fill.
    const RECT area = profile.work_area();
    skinner::load_skin(*holder_, u"\\Program Files\\Bellwick\\tab.skin", u"\\Program Files\\Bellwick\\en.lng",
                       {profile.screen_width, profile.screen_height}, {area.right - area.left, area.bottom - area.top});
  }
  // Pending menu messages are handled while the engine still exists. Only then are the engine, the
  // menu bars and the hooks torn down. The folder removal takes an error code, so a failure there
  // cannot throw from the destructor.
  ~TabFixture() {
    menu_test::pump();
    skinner::destroy_skin_engine(std::move(holder_));
    hooks::reset_menu_bars();
    hooks::reset_hooks();
    std::error_code ignored;
    fs::remove_all(art_folder_, ignored);
  }
  // Not copyable, since it owns the scheduler, the engine and a temporary folder that must each be
  // released once.
  TabFixture(const TabFixture&) = delete;
  TabFixture& operator=(const TabFixture&) = delete;

  skinner::Properties& holder() { return *holder_; }
  const skin_test::Device& device() const { return device_; }

 private:
  skin_test::Device device_;
  fs::path art_folder_;
  std::unique_ptr<platform::testing::VirtualClock> clock_;
  std::unique_ptr<CActiveScheduler> scheduler_;
  std::unique_ptr<skinner::Properties> holder_;
};

// The form with one tab and the pages the test adds; it records what reaches it.
class TabForm final : public skinner::Form {
 public:
  // The Form base is built before the tab member, so the tab can take *this as its parent.
  TabForm(skinner::Properties& properties, std::u16string_view tab_name = u"tab")
      : Form(nullptr, properties, u"FormTab"), tab(*this, tab_name, Mode::named) {}
  // The pages are destroyed in the body, while the tab and the journal still exist.
  ~TabForm() override { pages.clear(); }

  // Each id becomes a named page of the tab, in call order, so the pages vector and the header's
  // columns share one order. The form is returned so calls can be chained.
  TabForm& add(std::initializer_list<const char16_t*> ids) {
    for (const char16_t* id : ids) pages.push_back(std::make_unique<ControlTabPage>(tab, id, Mode::named));
    return *this;
  }
  // The visible page's id, "none" when no page shows.
  std::string visible() const {
    // visible_page gives null when there are no pages, hence the "none" case.
    const ControlTabPage* page = tab.visible_page();
    return page ? name(page) : "none";
  }
  std::vector<int> widths() const { return tab.header_widths(); }

  // Records the command and claims it handled. The tests read the journal to see which commands
  // got past the tab.
  bool on_command(const std::u16string& command) override {
    journal.push_back("command " + std::string(command.begin(), command.end()));
    return true;
  }
  // Records clicks on items, naming the header apart from other senders.
  bool on_notify_2(skinner::Control* sender, std::intptr_t) override {
    journal.push_back(std::string("item click ") + (sender == &tab.header() ? "header" : name(sender)));
    return true;
  }

  // Copies the UTF-16 id unit by unit into a narrow string, which is only faithful for ASCII ids
  // like the ones used here.
  static std::string name(const skinner::Control* control) {
    return std::string(control->id().begin(), control->id().end());
  }

  ControlTab tab;
  std::vector<std::unique_ptr<ControlTabPage>> pages;
  std::vector<std::string> journal;
};

// ---- Layout ----

struct LayoutCase {
  std::string name;
  // The first `pages` ids of Day, Week and Month are added, so 0 adds none.
  int pages;  // the first of Day, Week and Month
  int width;
  bool stretch;
  std::vector<int> widths;
  // Expected rectangles as "(x,y wxh)" strings, the format describe and rect_of produce.
  std::string min_button;
  std::string max_button;
  std::string header;
};

// Captions Day, Week and Month measure 3, 4 and 5 advances of the wider look's font (8) plus
// twice the text border (4): 32, 40 and 48, 120 together.
const LayoutCase kLayoutCases[] = {
    {"fits", 3, 240, false, {32, 40, 48}, "(0,0 0x20)", "(240,0 0x20)", "(0,0 240x20)"},
    {"fits exactly", 3, 120, false, {32, 40, 48}, "(0,0 0x20)", "(120,0 0x20)", "(0,0 120x20)"},
    {"does not fit", 3, 100, false, {32, 40, 48}, "(0,0 16x20)", "(84,0 16x20)", "(16,0 68x20)"},
    {"stretched, 10 spare over 3", 3, 130, true, {35, 44, 51}, "(0,0 0x20)", "(130,0 0x20)", "(0,0 130x20)"},
    {"stretched, 2 spare over 3", 3, 122, true, {33, 40, 49}, "(0,0 0x20)", "(122,0 0x20)", "(0,0 122x20)"},
    {"stretched, nothing spare", 3, 120, true, {32, 40, 48}, "(0,0 0x20)", "(120,0 0x20)", "(0,0 120x20)"},
    {"stretched, not fitting", 3, 100, true, {32, 40, 48}, "(0,0 16x20)", "(84,0 16x20)", "(16,0 68x20)"},
    {"stretched, one page", 1, 100, true, {100}, "(0,0 0x20)", "(100,0 0x20)", "(0,0 100x20)"},
    {"stretched, no page", 0, 100, true, {}, "(0,0 0x20)", "(100,0 0x20)", "(0,0 100x20)"},
};

// For "does not fit", 120 pixels of captions exceed the 100-pixel width. Two 16-pixel buttons take
// the edges and leave the header 100 - 32 = 68 from x = 16. Stretched widths always add up to the
// width: 35 + 44 + 51 = 130.
TEST(TabLayout, header_cells_buttons_and_pages_follow_the_captions_and_the_width) {
  TabFixture fixture("pocketpc-240x320");
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.name);
    // Each case builds a new form on the same engine, so the widths of earlier cases cannot carry
    // over.
    TabForm form(fixture.holder());
    const char16_t* const ids[] = {u"pgDay", u"pgWeek", u"pgMonth"};
    for (int i = 0; i < c.pages; ++i) form.add({ids[i]});
    form.tab.set_stretch_headers(c.stretch);
    // With a 20-pixel header, a height of 268 leaves 248 for the pages.
    form.tab.set_rect({0, 0}, {c.width, 268});
    EXPECT_EQ(form.widths(), c.widths);
    EXPECT_EQ(rect_of(form.tab.min_button()), c.min_button);
    EXPECT_EQ(rect_of(form.tab.max_button()), c.max_button);
    EXPECT_EQ(rect_of(form.tab.header()), c.header);
    // The header grid's columns are the header widths.
    std::vector<int> positions{0};
    for (int width : c.widths) positions.push_back(positions.back() + width);
    EXPECT_EQ(form.tab.header().column_positions(), positions);
    for (const auto& page : form.pages) EXPECT_EQ(rect_of(*page), describe({0, 20}, {c.width, 248}));
  }
}

// With the widest font's 8-pixel advance plus 2 x 4 of border, "Sonntag" needs 7 x 8 + 8 = 64 and
// "Woche" needs 5 x 8 + 8 = 48. The header must pick this up even though its rectangle has not
// changed.
TEST(TabLayout, the_same_rectangle_again_lays_out_captions_that_changed) {
  TabFixture fixture("pocketpc-240x320");
  TabForm form(fixture.holder());
  form.add({u"pgDay", u"pgWeek"});
  ASSERT_EQ(form.widths(), (std::vector<int>{32, 40}));
  platform::testing::write_host(fixture.device().host("\\Program Files\\Bellwick\\de.lng"),
                                "lblDay Sonntag\r\nlblWeek Woche\r\n");
  ASSERT_TRUE(fixture.holder().load_language(u"\\Program Files\\Bellwick\\de.lng"));
  // The pages fetch their captions again from the newly loaded language before the tab lays them
  // out.
  for (const auto& page : form.pages) page->load();
  form.tab.apply_rect();
  EXPECT_EQ(form.widths(), (std::vector<int>{64, 48}));
  EXPECT_EQ(form.tab.header().column_positions(), (std::vector<int>{0, 64, 112}));
}

struct BottomCase {
  std::string preset;
  std::string pages;
  std::string header;
};

// On the larger profile the header band is 40 instead of 20 and the pages shrink to match. In both
// cases the header sits directly under the pages.
TEST(TabLayout, a_bottom_header_runs_along_the_lower_edge_below_the_pages) {
  const BottomCase cases[] = {
      {"pocketpc-240x320", "(0,0 240x248)", "(0,248 240x20)"},
      {"pocketpc-480x640", "(0,0 480x496)", "(0,496 480x40)"},
  };
  for (const BottomCase& c : cases) {
    SCOPED_TRACE(c.preset);
    TabFixture fixture(c.preset);
    TabForm form(fixture.holder(), u"tabBottom");
    form.add({u"pgDay", u"pgWeek", u"pgMonth"});
    show_and_paint(form);
    EXPECT_EQ(rect_of(*form.pages[0]), c.pages);
    EXPECT_EQ(rect_of(form.tab.header()), c.header);
    const auto target = grab(form);
    save_shot(*target, "TabBottom-" + c.preset);
    const Point header = form.tab.header().position();
    const int band = form.tab.header().size().y;
    // The current page's cell (red) at the left of the band, the next one blue, the pages
    // green above it.
    EXPECT_EQ(target->at(1, header.y + 1), kRed);
    EXPECT_EQ(target->at(form.widths()[0] + 1, header.y + band - 2), kBlue);
    EXPECT_EQ(target->at(1, header.y - 1), kGreen);
    EXPECT_EQ(target->at(1, 0), kGreen);
  }
}

// Captions are centred across their cells: Day's 24 pixels of ink start at (32 - 24) / 2 = 4,
// Week's at (40 - 24) / 2 = 8. Day is drawn in the current cell's wide font, Week in the normal
// cell's small font.
TEST(TabLayout, the_header_shows_each_caption_centred_in_its_cells_look) {
  TabFixture fixture("pocketpc-240x320");
  TabForm form(fixture.holder());
  form.add({u"pgDay", u"pgWeek"});
  show_and_paint(form);
  const auto target = grab(form);
  save_shot(*target, "TabHeader");
  // "Day" in the wide font: 24 x 12 of yellow ink in the 32 x 20 red cell, from (4, 2).
  std::vector<std::string> day(20, std::string(32, 'R'));
  for (int y = 2; y < 14; ++y)
    for (int c = 0; c < 3; ++c)
      for (int x = 4 + 8 * c; x < 4 + 8 * c + 7; ++x) day[y][x] = 'Y';
  EXPECT_EQ(rows(*target, {0, 0}, {32, 20}), day);
  // "Week" in the small font: 24 x 9 of white ink in the 40 x 20 blue cell, from (8, 4).
  std::vector<std::string> week(20, std::string(40, 'B'));
  for (int y = 4; y < 13; ++y)
    for (int c = 0; c < 4; ++c)
      for (int x = 8 + 6 * c; x < 8 + 6 * c + 5; ++x) week[y][x] = 'W';
  EXPECT_EQ(rows(*target, {32, 0}, {40, 20}), week);
}

// ---- Switching pages ----

class TabKeys : public ::testing::TestWithParam<std::string> {};

// Runs on both profiles, with and without a drawn header. LEFT on the first page and RIGHT on the
// last change nothing, but on_key_down still reports the key as taken.
TEST_P(TabKeys, left_and_right_step_through_the_pages_and_are_taken_at_the_ends_too) {
  TabFixture fixture(GetParam());
  TabForm form(fixture.holder());
  form.add({u"pgDay", u"pgWeek", u"pgMonth"});
  show_and_paint(form);
  ASSERT_EQ(form.visible(), "pgDay");
  ASSERT_TRUE(form.pages[0]->is_focused());
  struct Step {
    int key;
    std::string visible;
  };
  const Step steps[] = {{skinner::key::LEFT, "pgDay"},    {skinner::key::RIGHT, "pgWeek"},
                        {skinner::key::RIGHT, "pgMonth"}, {skinner::key::RIGHT, "pgMonth"},
                        {skinner::key::LEFT, "pgWeek"},   {skinner::key::LEFT, "pgDay"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.key) + " to " + step.visible);
    EXPECT_TRUE(form.on_key_down(step.key));
    form.on_key_up(step.key);
    EXPECT_EQ(form.visible(), step.visible);
    // Exactly one page shows, it holds the focus and its column is the header's current one.
    int shown = 0;
    for (const auto& page : form.pages) shown += page->own_visible() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    const ControlTabPage& page = *form.tab.visible_page();
    EXPECT_TRUE(page.is_focused());
    // The header's current column is the visible page's index in the pages vector, which is also
    // the order the pages were added in.
    EXPECT_EQ(form.tab.header().get_current_column(),
              std::find_if(form.pages.begin(), form.pages.end(), [&](const auto& p) { return p.get() == &page; }) -
                  form.pages.begin());
  }
  // Other keys are not the pages' business.
  EXPECT_FALSE(form.pages[0]->on_key_down(skinner::key::SPACE));
}

// The name generator swaps '-' for '_', because the preset names cannot be used as test names with
// dashes.
INSTANTIATE_TEST_SUITE_P(Profiles, TabKeys, ::testing::Values("pocketpc-240x320", "smartphone-176x220"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(TabPages, a_tap_on_a_header_cell_shows_and_focuses_its_page) {
  TabFixture fixture("pocketpc-240x320");
  TabForm form(fixture.holder());
  form.add({u"pgDay", u"pgWeek", u"pgMonth"});
  show_and_paint(form);
  form.journal.clear();
  // Cell (2, 0) is the Month cell. Adding 5 in each direction puts the tap inside it rather than
  // on its edge.
  const Point cell = form.tab.header().cell_position(2, 0);
  const Point inside{cell.x + 5, cell.y + 5};
  // SendMessageW delivers the press and release synchronously, so the page has switched by the
  // next line.
  SendMessageW(form.hwnd(), WM_LBUTTONDOWN, 0, point_lparam(inside));
  SendMessageW(form.hwnd(), WM_LBUTTONUP, 0, point_lparam(inside));
  EXPECT_EQ(form.visible(), "pgMonth");
  EXPECT_TRUE(form.pages[2]->is_focused());
  // The header's click reaches the form as one item notification and no command.
  EXPECT_EQ(form.journal, std::vector<std::string>{"item click header"});
  const auto target = grab(form);
  EXPECT_EQ(target->at(cell.x + 1, 1), kRed);
  EXPECT_EQ(target->at(1, 1), kBlue);
}

TEST(TabPages, a_pages_id_as_a_command_shows_it_and_other_commands_go_on_to_the_form) {
  TabFixture fixture("pocketpc-240x320");
  TabForm form(fixture.holder());
  form.add({u"pgDay", u"pgWeek", u"pgMonth"});
  // A page's id is consumed by the tab and switches pages without reaching the form. An unknown
  // command is passed on to the form's on_command, as the journal shows.
  EXPECT_TRUE(form.tab.on_command(u"pgMonth"));
  EXPECT_EQ(form.visible(), "pgMonth");
  form.tab.show_page(u"pgWeek");
  EXPECT_EQ(form.visible(), "pgWeek");
  EXPECT_TRUE(form.journal.empty());
  EXPECT_TRUE(form.tab.on_command(u"mitOther"));
  EXPECT_EQ(form.visible(), "pgWeek");
  EXPECT_EQ(form.journal, std::vector<std::string>{"command mitOther"});
}

// 120 pixels of captions in a 68-pixel header scroll over 0 to 120 - 68 = 52, by 68 / 2 = 34 a
// click. Going forward, 0 becomes 34, then 68 is clamped to 52. Going back, 52 becomes 18, then
// -16 is clamped to 0 and stays there.
TEST(TabPages, the_scroll_buttons_move_an_overflowing_header_by_half_its_width_within_its_range) {
  TabFixture fixture("pocketpc-240x320");
  TabForm form(fixture.holder());
  form.add({u"pgDay", u"pgWeek", u"pgMonth"});
  // 120 pixels of captions in a 68-pixel header: it scrolls 0 .. 52, 34 at a click.
  form.tab.set_rect({0, 0}, {100, 268});
  show_and_paint(form);
  form.tab.set_rect({0, 0}, {100, 268});
  skinner::ControlScrollBar& bar = form.tab.header().horizontal_bar();
  ASSERT_EQ(bar.get_position(), 0);
  struct Click {
    bool forward;
    int position;
  };
  for (const Click click : {Click{true, 34}, Click{true, 52}, Click{false, 18}, Click{false, 0}, Click{false, 0}}) {
    (click.forward ? form.tab.max_button() : form.tab.min_button()).click();
    EXPECT_EQ(bar.get_position(), click.position);
  }
  EXPECT_TRUE(form.journal.empty());
}

TEST(TabPages, removing_the_visible_page_shows_the_last_one_left) {
  TabFixture fixture("pocketpc-240x320");
  TabForm form(fixture.holder());
  form.add({u"pgDay", u"pgWeek", u"pgMonth"});
  show_and_paint(form);
  form.tab.show_page(u"pgWeek");
  // Erasing the unique_ptr destroys the Week page while it is visible. The tab falls back to
  // Month, the last one left, now column 1 at x = 32, which is why x = 33 is red.
  form.pages.erase(form.pages.begin() + 1);
  EXPECT_EQ(form.visible(), "pgMonth");
  EXPECT_EQ(form.tab.header().column_count(), 2);
  EXPECT_EQ(form.tab.header().get_current_column(), 1);
  EXPECT_EQ(form.widths(), (std::vector<int>{32, 48}));
  EXPECT_EQ(grab(form)->at(33, 1), kRed);

  // A hidden page goes without changing which one shows.
  form.pages.erase(form.pages.begin());
  EXPECT_EQ(form.visible(), "pgMonth");
  EXPECT_EQ(form.tab.header().get_current_column(), 0);

  // With no pages the current column is -1, the widths are empty and RIGHT is not taken.
  form.pages.clear();
  EXPECT_EQ(form.visible(), "none");
  EXPECT_EQ(form.tab.header().get_current_column(), -1);
  EXPECT_TRUE(form.tab.header_widths().empty());
  save_shot(*grab(form), "TabEmpty");
  EXPECT_FALSE(form.on_key_down(skinner::key::RIGHT));
}

// ---- Smartphone ----

TEST(TabSmartphone, the_header_gives_way_to_a_sub_menu_of_the_pages_with_the_visible_one_checked) {
  // On the Smartphone profile the header and both scroll buttons are hidden, so each page takes
  // the form's whole 176 x 180 from the top.
  TabFixture fixture("smartphone-176x220");
  TabForm form(fixture.holder());
  form.add({u"pgDay", u"pgWeek", u"pgMonth"});
  skinner::ControlMenuItem options(form, u"mitOptions", u"Options", 0);
  // The form is brought to the front and its menu refreshed before the soft key is pressed.
  SetForegroundWindow(form.hwnd());
  show_and_paint(form);
  menu_test::refresh(form);

  EXPECT_FALSE(form.tab.header().is_visible());
  EXPECT_FALSE(form.tab.min_button().is_visible());
  EXPECT_FALSE(form.tab.max_button().is_visible());
  for (const auto& page : form.pages) EXPECT_EQ(rect_of(*page), "(0,0 176x180)");
  EXPECT_EQ(grab(form)->at(1, 1), kGreen);

  // The chooser picks the View sub-menu, then its Week entry. The menu shown lists Day checked
  // because Day was visible when it opened.
  hooks::set_menu_chooser(hooks::choose_by_captions({u"View", u"Week"}));
  menu_test::press(VK_F2);
  ASSERT_FALSE(hooks::shown_menus().empty());
  EXPECT_EQ(menu_test::describe(hooks::shown_menus().back().entries), "Options - View[Day* Week Month]");
  EXPECT_EQ(form.visible(), "pgWeek");
  // Choosing a page from the menu switches it inside the tab, and no command reaches the form.
  EXPECT_TRUE(form.journal.empty());

  // Dismissing the menu leaves Week visible and now checked.
  hooks::set_menu_chooser(hooks::dismiss_menus());
  menu_test::press(VK_F2);
  EXPECT_EQ(menu_test::describe(hooks::shown_menus().back().entries), "Options - View[Day Week* Month]");
  EXPECT_EQ(form.visible(), "pgWeek");
}

// On each profile the tab is in the form's menu exactly when its header is hidden. Turning the
// header on or off with set_header_visible flips both at once.
TEST(TabSmartphone, only_a_tab_without_its_header_is_an_entry_of_the_forms_menu) {
  struct Case {
    std::string preset;
    bool entry;
  };
  for (const Case& c : {Case{"smartphone-176x220", true}, Case{"pocketpc-240x320", false}}) {
    SCOPED_TRACE(c.preset);
    TabFixture fixture(c.preset);
    TabForm form(fixture.holder());
    // Looks for the tab itself, by address, among the form's menu items.
    const auto is_entry = [&] {
      const auto& items = form.menu_items();
      return std::find(items.begin(), items.end(), &form.tab) != items.end();
    };
    EXPECT_EQ(form.tab.header_visible(), !c.entry);
    EXPECT_EQ(is_entry(), c.entry);
    form.tab.set_header_visible(c.entry);
    EXPECT_EQ(is_entry(), !c.entry);
    EXPECT_EQ(form.tab.header().is_visible(), c.entry);
  }
}

}  // namespace
