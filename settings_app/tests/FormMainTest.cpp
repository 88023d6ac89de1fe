// The settings program's main menu: each row opens its option form, by the action key on a
// Smartphone and by a tap on a Pocket PC, and the list is back when that form closes; moving
// the selection opens nothing; "Close" on the left soft key ends the menu. The rows draw
// striped with their icons centred and their captions in the current language, which a
// change of language reaches at once, soft key included.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/ActiveScheduler.h"
#include "model/AppModel.h"
#include "platform/shell/MenuBarTestHooks.h"
#include "platform/testing/LaunchRecorder.h"
#include "settings_app/FormMain.h"
#include "skin/tests/FormTestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace input = platform::window::input;
using Names = std::vector<std::string>;

// MainMenuFixture and MainMenuLooks both load this path, and each writes its own settings.skin to
// the device beforehand.
constexpr char16_t kSettingsSkin[] = u"%app_path%/settings.skin";
// Posted when FormMain's window lost the activation: a form may run modally over it.
constexpr UINT kFormOpened = WM_USER + 300;

// Reads the whole file as raw bytes. If the file cannot be opened, the stream yields nothing and
// the result is an empty string.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Watches FormMain's window: notes and closes each form that runs modally over it, and
// closes FormMain itself at the end key, so that a test ends after the input queued before.
class ModalWatch final : public skinner::ControlSubclass {
 public:
  // Attached for the watch's whole life. TearDown destroys the watch before the form, so detaching
  // still has a window to work on.
  explicit ModalWatch(FormMain& form) : form_(form) { attach(form.hwnd()); }
  ~ModalWatch() override { detach(); }

  LRESULT window_proc(UINT message, WPARAM wParam, LPARAM, bool& call_default) override {
    // The low word of wParam carries the activation state; the high word carries other flags and
    // is masked off. The check is posted rather than made here, so it runs once the message loop
    // turns again, when the form that took the activation can be found as the current modal form.
    if (message == WM_ACTIVATE && (wParam & 0xFFFF) == WA_INACTIVE) {
      PostMessageW(hwnd(), kFormOpened, 0, 0);
    } else if (message == kFormOpened) {
      call_default = false;
      skinner::Form* modal = skinner::Form::current_modal_form();
      // FormMain's own modal run is current too, and it is skipped here so that only option forms
      // are recorded and closed.
      if (modal && modal != &form_) {
        opened.push_back(form_test::narrow(modal->form_name()));
        modal->close();
      }
    } else if (message == WM_KEYDOWN && wParam == VK_F4) {
      call_default = false;
      form_.close();
    }
    return 0;
  }

  // Names of the closed modal forms, in the order they ran. Each test clears it before the input
  // whose effect it checks.
  Names opened;

 private:
  FormMain& form_;
};

// The program's own skin and English language file on a device of the preset, with the
// model, loaded as the program starts.
class MainMenuFixture : public form_test::FormFixture {
 protected:
  explicit MainMenuFixture(const std::string& preset) : FormFixture(preset) {}

  // The order matters: the scheduler and the device files come first, the skin must load and prove
  // usable before FormMain is built from it, and the watch needs the form's window. Showing the
  // window and bringing it to the foreground lets queued input reach it.
  void SetUp() override {
    FormFixture::SetUp();
    scheduler_.install();
    device_.write("\\Program Files\\Bellwick\\settings.skin", bytes(BELLWICK_SETTINGS_SKIN));
    device_.write("\\Program Files\\Bellwick\\languages\\English.lng",
                  bytes(fs::path(BELLWICK_SOURCE_DIR) / "data/languages/English.lng"));
    model_ = std::make_unique<AppModel>();
    // The language comes from the model's settings, so the menu starts in whatever language the
    // settings name.
    skinner::load_skin(*holder_, kSettingsSkin, model_->get_settings().get_language(),
                       skinner::FormImpl::get_screen_size(), skinner::FormImpl::get_work_area(false).second);
    // A fatal failure here stops SetUp, and gtest then skips the test body.
    ASSERT_TRUE(holder_->store().usable());
    form_ = std::make_unique<FormMain>(nullptr, *holder_);
    watch_ = std::make_unique<ModalWatch>(*form_);
    ShowWindow(form_->hwnd(), SW_SHOW);
    SetForegroundWindow(form_->hwnd());
    form_->show(true);
    form_test::pump();
  }
  // Teardown runs in reverse order of construction: the watch detaches while the window exists,
  // and the form goes before the model it was built beside.
  void TearDown() override {
    watch_.reset();
    form_.reset();
    model_.reset();
    FormFixture::TearDown();
  }

  static std::vector<std::uint8_t> bytes(const fs::path& path) {
    const std::string text = file_text(path);
    return {text.begin(), text.end()};
  }

  // Closing hid the window after the last run: input goes to a shown, active window only.
  void activate() {
    ShowWindow(form_->hwnd(), SW_SHOW);
    SetForegroundWindow(form_->hwnd());
    form_test::pump();
  }
  // Runs the menu as the program does, over the input queued before, until the end key.
  void run_menu() {
    input::key(VK_F4, true);
    input::key(VK_F4, false);
    // The menu must reach the queued F4 within 60 seconds, or the test fails rather than hanging.
    window_test::within_seconds(60, [&] { form_->do_modal(); });
  }
  // Each key is queued as a press followed by a release, in the order given.
  void keys(std::initializer_list<UINT> pressed) {
    for (UINT key : pressed) {
      input::key(key, true);
      input::key(key, false);
    }
  }
  // Taps the centre of the row's caption cell in column 1, converted from client to screen
  // coordinates.
  void tap_row(int row) {
    FormMain::OptionList& list = form_->option_list();
    const liba::Point cell = list.cell_position(1, row);
    const liba::Point size = list.cell_size(1, row);
    const POINT at = form_test::screen_point(form_->hwnd(), {cell.x + size.x / 2, cell.y + size.y / 2});
    input::pen(input::Pen::down, at);
    input::pen(input::Pen::up, at);
  }

  CActiveScheduler scheduler_;
  // The model tells the clock program of saved changes; nothing is started here.
  platform::testing::LaunchRecorder launches_{false};
  std::unique_ptr<AppModel> model_;
  std::unique_ptr<FormMain> form_;
  std::unique_ptr<ModalWatch> watch_;
};

class MainMenuOnSmartphone : public MainMenuFixture {
 protected:
  MainMenuOnSmartphone() : MainMenuFixture("smartphone-176x220") {}
};

class MainMenuOnPocketPc : public MainMenuFixture {
 protected:
  MainMenuOnPocketPc() : MainMenuFixture("pocketpc-240x320") {}
};

// Indexed by row: the form each menu row opens, from top to bottom.
const char* const kOptionForms[] = {"FormSchedule", "FormSkin", "FormTime", "FormSignal", "FormPreference"};

// Each row starts from the first row with a reactivated window, so the number of Downs alone picks
// the row. After the form closes, the selection stays on that row and the focus is back on the
// list.
TEST_F(MainMenuOnSmartphone, each_row_opens_its_form_on_the_action_key_and_the_list_comes_back) {
  for (int row = 0; row < FormMain::OptionList::kRowCount; ++row) {
    SCOPED_TRACE(row);
    watch_->opened.clear();
    form_->option_list().set_current(0);
    activate();
    for (int step = 0; step < row; ++step) keys({VK_DOWN});
    keys({VK_RETURN});
    run_menu();
    EXPECT_EQ(watch_->opened, (Names{kOptionForms[row]}));
    EXPECT_EQ(form_->option_list().get_current(), row);
    EXPECT_EQ(form_->focused_control(), &form_->option_list());
  }
}

// Going from the last row upward means each tap lands on a row other than the current one, so a
// single tap has to both select and open.
TEST_F(MainMenuOnPocketPc, each_row_opens_its_form_on_a_tap_and_the_list_comes_back) {
  for (int row = FormMain::OptionList::kRowCount - 1; row >= 0; --row) {
    SCOPED_TRACE(row);
    watch_->opened.clear();
    activate();
    tap_row(row);
    run_menu();
    EXPECT_EQ(watch_->opened, (Names{kOptionForms[row]}));
    EXPECT_EQ(form_->option_list().get_current(), row);
  }
}

TEST_F(MainMenuOnSmartphone, moving_through_the_rows_opens_nothing) {
  EXPECT_EQ(form_->option_list().get_current(), 0);
  // Starting from row 0, three Downs reach row 3 and one Up returns to row 2.
  keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_UP});
  run_menu();
  EXPECT_TRUE(watch_->opened.empty());
  EXPECT_EQ(form_->option_list().get_current(), 2);
}

// The press starts inside row 3, moves 20 pixels above the window's client area, and is released
// there, so the release is not on the list.
TEST_F(MainMenuOnPocketPc, a_press_dragged_off_the_list_opens_nothing) {
  FormMain::OptionList& list = form_->option_list();
  const liba::Point cell = list.cell_position(1, 3);
  input::pen(input::Pen::down, form_test::screen_point(form_->hwnd(), {cell.x + 5, cell.y + 5}));
  input::pen(input::Pen::move, form_test::screen_point(form_->hwnd(), {cell.x + 5, -20}));
  input::pen(input::Pen::up, form_test::screen_point(form_->hwnd(), {cell.x + 5, -20}));
  run_menu();
  EXPECT_TRUE(watch_->opened.empty());
}

// Only whether the count of forms changes is checked, with one index below the rows, one just
// after the last form name, and one far beyond.
TEST_F(MainMenuOnPocketPc, an_index_outside_the_rows_opens_nothing) {
  const std::size_t forms = skinner::Form::all_forms().size();
  for (int index : {-1, 5, 100}) {
    form_->open_option(index);
    EXPECT_EQ(skinner::Form::all_forms().size(), forms) << index;
  }
  EXPECT_TRUE(watch_->opened.empty());
}

// No F4 is queued here, so do_modal can only return because the left soft key ended it.
TEST_F(MainMenuOnSmartphone, the_left_soft_key_is_close_and_ends_the_menu) {
  input::key(VK_F1, true);
  input::key(VK_F1, false);
  window_test::within_seconds(20, [&] { form_->do_modal(); });
  EXPECT_TRUE(watch_->opened.empty());
  EXPECT_TRUE(form_->end_requested());
}

}  // namespace

namespace {

// Exact on a 16-bit screen.
constexpr std::uint32_t kRow = 0x0000FF;
constexpr std::uint32_t kSelected = 0xFF0000;
constexpr std::uint32_t kStripe = 0x00FF00;
constexpr std::uint32_t kText = 0xFFFFFF;
constexpr std::uint32_t kSelectedText = 0xFFFF00;
constexpr std::uint32_t kLargeIcon = 0xFF00FF;
constexpr std::uint32_t kSmallIcon = 0x00FFFF;

// Rows 30 high; the first icon 12 x 10 (so the icon column is 22 wide), the second 8 x 6.
constexpr char kLooksSkin[] = R"(<skin engine="settings" kind="" devices="">
  <sizes><size width="176" height="220"/><size width="240" height="320"/></sizes>
  <fonts><font id="item" size="10"/></fonts>
  <pictures>
    <picture name="row" file="art/row.png"/>
    <picture name="selected" file="art/selected.png"/>
    <picture name="stripe" file="art/stripe.png"/>
    <picture name="large" file="art/large.png"/>
    <picture name="small" file="art/small.png"/>
  </pictures>
  <form name="FormMain">
    <point name="Size" x="170" y="150"/>
    <control name="menu"/>
    <control name="listOptions" class="List">
      <point name="Position" x="0" y="0"/><point name="Size" x="170" y="150"/>
      <integer name="ItemHeight" value="30"/>
      <look name="ItemNormal" picture="row" middle="stretch" font="item" colour="#FFFFFF"/>
      <look name="ItemSelection" picture="selected" middle="stretch" font="item" colour="#FFFF00"/>
      <picture name="ItemNormalOde" ref="stripe" middle="stretch"/>
      <picture name="pReminder" ref="large"/>
      <picture name="pSkin" ref="small"/>
      <picture name="pTime" ref="large"/>
      <picture name="pSignal" ref="large"/>
      <picture name="pPreference" ref="large"/>
    </control>
  </form>
</skin>
)";

// Captions of 2, 8, 1, 3 and 4 characters, and the soft key.
constexpr char kFirstLanguage[] =
    "mitReminders Ab\r\nmitSkin Abcdefgh\r\nmitVoiceClock A\r\nmitAlarm Abc\r\nmitPreference Abcd\r\n"
    "mitClose Shut\r\n";
// Captions of 5, 1, 6, 2 and 7 characters, and the soft key.
constexpr char kSecondLanguage[] =
    "mitReminders Abcde\r\nmitSkin A\r\nmitVoiceClock Abcdef\r\nmitAlarm Ab\r\nmitPreference Abcdefg\r\n"
    "mitClose Quit\r\n";

// The skin is built from single-colour PNGs, so the colour of a pixel tells which picture, icon or
// text drew it.
class MainMenuLooks : public form_test::FormFixture {
 protected:
  MainMenuLooks() : FormFixture("smartphone-240x320") {}

  void SetUp() override {
    FormFixture::SetUp();
    const fs::path folder = device_.host("\\art-source");
    fs::create_directories(folder / "art");
    struct Art {
      const char* name;
      int width, height;
      std::uint32_t colour;
    };
    // "large" matches the first icon's 12 x 10 size, and "small" is the smaller second icon.
    const Art art[] = {{"row", 4, 4, kRow},
                       {"selected", 4, 4, kSelected},
                       {"stripe", 4, 4, kStripe},
                       {"large", 12, 10, kLargeIcon},
                       {"small", 8, 6, kSmallIcon}};
    for (const Art& a : art)
      skin_test::write_png(folder / "art" / (std::string(a.name) + ".png"), a.width, a.height,
                           [&a](int, int) { return skin_test::rgba(a.colour); });
    device_.write("\\Program Files\\Bellwick\\settings.skin",
                  skin_test::archive_of(skin_test::compile(kLooksSkin, folder)));
    write_language("First.lng", kFirstLanguage);
    write_language("Second.lng", kSecondLanguage);
    // The first language is loaded before FormMain is built, so the captions come from it from the
    // first paint.
    load_language(u"%app_path%/languages/First.lng");
    form_ = std::make_unique<FormMain>(nullptr, *holder_);
    ShowWindow(form_->hwnd(), SW_SHOW);
    SetForegroundWindow(form_->hwnd());
    form_->show(true);
    form_test::pump();
  }
  void TearDown() override {
    form_.reset();
    FormFixture::TearDown();
  }

  void write_language(const std::string& name, std::string_view text) {
    device_.write("\\Program Files\\Bellwick\\languages\\" + name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // The skin is reloaded with the given language file over the same holder; the pump then lets the
  // open form take the change.
  void load_language(std::u16string_view path) {
    skinner::load_skin(*holder_, kSettingsSkin, path, skinner::FormImpl::get_screen_size(),
                       skinner::FormImpl::get_work_area(false).second);
    ASSERT_TRUE(holder_->store().usable());
    form_test::pump();
  }

  // UpdateWindow paints any invalidated area first, so the sampled pixel shows the current state
  // rather than the previous paint.
  std::uint32_t pixel(const liba::Point& point) {
    UpdateWindow(form_->hwnd());
    return form_test::window_pixel(form_->hwnd(), point.x, point.y);
  }
  liba::Point cell(int column, int row) { return form_->option_list().cell_position(column, row); }
  // The caption's characters, counted as the test face draws them: a box five pixels wide
  // for each, in the caption's colour, along a line through the middle of the row.
  int caption_characters(int row) {
    const liba::Point at = cell(1, row);
    const int width = form_->option_list().cell_size(1, row).x;
    const std::uint32_t colour = row == form_->option_list().get_current() ? kSelectedText : kText;
    int ink = 0;
    // With rows 30 high, y + 15 crosses the middle of the row.
    for (int x = at.x; x < at.x + width; ++x) ink += pixel({x, at.y + 15}) == colour;
    return ink / 5;
  }
  // Returns the first menu bar button with text, or an empty string if there is none.
  std::u16string soft_key() {
    for (const auto& button :
         platform::shell::testing::bar_buttons(platform::shell::testing::menu_bar_of(form_->hwnd())))
      if (!button.text.empty()) return button.text;
    return {};
  }

  std::unique_ptr<FormMain> form_;
};

// The colour is sampled 130 pixels into the caption cell, past the longest caption, and 2 pixels
// below the row's top. With row 0 selected, rows 2 and 4 show the stripe. Selecting row 2 moves
// the selection look there and gives row 0 the stripe.
TEST_F(MainMenuLooks, rows_are_striped_and_the_selected_row_has_the_selection_look) {
  auto backgrounds = [&] {
    std::vector<std::uint32_t> found;
    for (int row = 0; row < FormMain::OptionList::kRowCount; ++row)
      found.push_back(pixel({cell(1, row).x + 130, cell(1, row).y + 2}));
    return found;
  };
  EXPECT_EQ(backgrounds(), (std::vector<std::uint32_t>{kSelected, kRow, kStripe, kRow, kStripe}));
  form_->option_list().set_current(2);
  EXPECT_EQ(backgrounds(), (std::vector<std::uint32_t>{kStripe, kRow, kSelected, kRow, kStripe}));
}

// The column is 12 + 10 = 22 wide. In a 22 x 30 cell the large 12 x 10 icon sits at ((22 - 12) /
// 2, (30 - 10) / 2) = (5, 10), and the small 8 x 6 icon at (7, 12). The corner and neighbour
// checks show each icon is drawn unscaled, with the row's background right outside it.
TEST_F(MainMenuLooks, icons_are_centred_in_a_column_as_wide_as_the_first_icon_and_ten_pixels) {
  EXPECT_EQ(cell(1, 0).x - cell(0, 0).x, 22);
  struct Case {
    int row;
    liba::Point offset;  // of the icon in its cell
    liba::Point size;
    std::uint32_t colour;
    std::uint32_t background;
  };
  const Case cases[] = {{0, {5, 10}, {12, 10}, kLargeIcon, kSelected}, {1, {7, 12}, {8, 6}, kSmallIcon, kRow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const liba::Point top_left{cell(0, c.row).x + c.offset.x, cell(0, c.row).y + c.offset.y};
    const liba::Point bottom_right{top_left.x + c.size.x - 1, top_left.y + c.size.y - 1};
    EXPECT_EQ(pixel(top_left), c.colour);
    EXPECT_EQ(pixel(bottom_right), c.colour);
    EXPECT_EQ(pixel({top_left.x - 1, top_left.y}), c.background);
    EXPECT_EQ(pixel({top_left.x, top_left.y - 1}), c.background);
    EXPECT_EQ(pixel({bottom_right.x + 1, bottom_right.y}), c.background);
    EXPECT_EQ(pixel({bottom_right.x, bottom_right.y + 1}), c.background);
  }
}

// Row 1 is unselected, so the pixel before the caption shows the plain row background and the next
// one shows the text colour.
TEST_F(MainMenuLooks, captions_start_seven_pixels_into_their_cell) {
  const liba::Point at = cell(1, 1);
  EXPECT_EQ(pixel({at.x + 6, at.y + 15}), kRow);
  EXPECT_EQ(pixel({at.x + 7, at.y + 15}), kText);
}

// The character counts match the caption lengths listed above each language text, and both the
// captions and the soft key change after a single reload.
TEST_F(MainMenuLooks, captions_and_the_soft_key_follow_a_change_of_language) {
  auto captions = [&] {
    std::vector<int> lengths;
    for (int row = 0; row < FormMain::OptionList::kRowCount; ++row) lengths.push_back(caption_characters(row));
    return lengths;
  };
  EXPECT_EQ(captions(), (std::vector<int>{2, 8, 1, 3, 4}));
  EXPECT_EQ(soft_key(), u"Shut");
  load_language(u"%app_path%/languages/Second.lng");
  EXPECT_EQ(captions(), (std::vector<int>{5, 1, 6, 2, 7}));
  EXPECT_EQ(soft_key(), u"Quit");
}

}  // namespace
