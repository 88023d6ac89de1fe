// The file list on a device whose folders the test makes: what a folder lists and in which
// order, going into folders and back up, extension filters, the icon each entry shows, paths
// chosen by the program, activation by key and by pen, a folder of a thousand files, and the
// file browser panel around the list.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

#include "base/ActiveScheduler.h"
#include "platform/testing/support/VirtualClock.h"
#include "skin/controls/ControlFileList.h"
#include "skin/controls/tests/ControlsTestSupport.h"
#include "skin/menu/tests/MenuTestSupport.h"

namespace {

using namespace controls_test;
using skinner::ControlFileList;
using skinner::FileEntry;
namespace hooks = platform::shell::testing;
using Texts = std::vector<std::string>;

// Rows of 20 pixels: white with black names, the current one grey with white names; an
// icon column of 20 pixels holding 8 x 8 icons of one colour per kind.
const std::string kFilesSkin = R"(<skin devices="SP">
  <sizes><size width="176" height="220" dpi="96"/><size width="240" height="320" dpi="96"/></sizes>
  <fonts><font id="small" size="9" face="Tahoma"/></fonts>
  <pictures>
    <picture name="row" file="art/row.png"/>
    <picture name="current" file="art/current.png"/>
    <picture name="up" file="art/up.png"/>
    <picture name="folder" file="art/folder.png"/>
    <picture name="file" file="art/file.png"/>
    <picture name="audio" file="art/audio.png"/>
    <picture name="image" file="art/image.png"/>
    <picture name="qel" file="art/qel.png"/>
    <picture name="kmz" file="art/kmz.png"/>
  </pictures>
  <form name="FormFiles">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <control name="lstFiles" class="FileList">
      <point name="Size" x="176" y="180"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <string name="AnchorY" value="BOTH_SIDE"/>
      <integer name="ItemHeight" value="20"/>
      <integer name="IconWidth" value="20"/>
      <look name="ItemNormal" picture="row" middle="stretch" font="small" colour="#000000"/>
      <look name="ItemSelection" picture="current" middle="stretch" font="small" colour="#FFFFFF"/>
      <picture name="IconUp" ref="up"/>
      <picture name="IconFolder" ref="folder"/>
      <picture name="IconFile" ref="file"/>
      <picture name="IconAudio" ref="audio"/>
      <picture name="IconImage" ref="image"/>
      <picture name="IconQEL" ref="qel"/>
      <picture name="IconKMZ" ref="kmz"/>
    </control>
    <control name="brwFiles" class="Panel">
      <point name="Size" x="176" y="180"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <string name="AnchorY" value="BOTH_SIDE"/>
      <string name="FormTemplate" value="FormBrowser"/>
    </control>
  </form>
  <form name="FormBrowser">
    <point name="Size" x="176" y="180"/>
    <control name="lstFiles" class="FileList">
      <point name="Size" x="176" y="180"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <string name="AnchorY" value="BOTH_SIDE"/>
      <integer name="ItemHeight" value="20"/>
    </control>
  </form>
</skin>
)";

// The icons' colours, by kind.
constexpr std::uint32_t kUpColour = kRed, kFolderColour = kYellow, kFileColour = kBlack, kAudioColour = kGreen,
                        kImageColour = kBlue, kQelColour = kCyan, kKmzColour = kMagenta;

// A device with "\Music" (two folders, files of mixed-case extensions) and the skin loaded.
class FilesFixture {
 public:
  // Builds the fixture in a set order: the device of the preset with the test font, then the clock
  // and scheduler, the scripted shell hooks, the art and compiled skin, the language file and the
  // folders under "\Music", and only then the skin engine, which loads the skin with the profile's
  // screen size and its work area's size.
  explicit FilesFixture(const std::string& preset = "pocketpc-240x320")
      : device_("font = test\nscreen_bits = 32", preset) {
    // The grids' hold timers run on the scheduler; time stands still unless a test moves it.
    clock_ = std::make_unique<platform::testing::VirtualClock>(SYSTEMTIME{2024, 3, 2, 12, 9, 0, 0, 0});
    scheduler_ = std::make_unique<CActiveScheduler>();
    scheduler_->install();
    // The hooks are reset before they are scripted, so nothing a previous test set up carries
    // over. Navigate-back calls are recorded so the smartphone test can count how often the list
    // steps out of the program.
    hooks::reset_hooks();
    hooks::answer_message_boxes();
    hooks::answer_gestures(0);
    hooks::record_navigate_back();
    // mkdtemp replaces the trailing XXXXXX in place with a unique name and creates the folder; the
    // fixture throws if that fails, and the destructor removes the folder with everything in it.
    std::string pattern = (fs::temp_directory_path() / "bellwick-files-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    art_folder_ = pattern;
    write_art(art_folder_ / "art/row.png", {"W"});
    write_art(art_folder_ / "art/current.png", {"g"});
    // Each icon is an 8 x 8 square of one colour letter, which the icon test then looks for as the
    // matching colour constant of its kind.
    const std::pair<const char*, char> icons[] = {{"up", 'R'},    {"folder", 'Y'}, {"file", 'K'}, {"audio", 'G'},
                                                  {"image", 'B'}, {"qel", 'C'},    {"kmz", 'M'}};
    for (const auto& [name, colour] : icons)
      write_art(art_folder_ / "art" / (std::string(name) + ".png"),
                std::vector<std::string>(8, std::string(8, colour)));
    device_.write("\\Program Files\\Bellwick\\files.skin",
                  skin_test::archive_of(skin_test::compile(kFilesSkin, art_folder_)));
    platform::testing::write_host(device_.host("\\Program Files\\Bellwick\\en.lng"), "lblNothing Nothing\r\n");
    // Mixed-case extensions, a file with no extension ("c") and kinds with no icon of their own
    // ("ogg", "txt"). The last path also gives "\Music" its "Jazz" folder, which holds a single
    // mp3 that the filter test expects to see.
    for (const char* file : {"\\Music\\a.WAV", "\\Music\\B.ogg", "\\Music\\c", "\\Music\\D.Mp3", "\\Music\\e.PNG",
                             "\\Music\\f.qel", "\\Music\\g.kmz", "\\Music\\h.txt", "\\Music\\Jazz\\x.mp3"})
      platform::testing::write_host(device_.host(file), "x");
    // "rock" holds only the empty folder "deep", so listing "rock" gives the up entry and "deep",
    // and going back from "deep" walks three levels to the root.
    fs::create_directories(device_.host("\\Music\\rock\\deep"));
    holder_ = skinner::create_skin_engine();
    const platform::device::Profile& profile = platform::device::profile();
    const RECT area = profile.work_area();
    skinner::load_skin(*holder_, u"\\Program Files\\Bellwick\\files.skin", u"\\Program Files\\Bellwick\\en.lng",
                       {profile.screen_width, profile.screen_height}, {area.right - area.left, area.bottom - area.top});
  }
  // Dispatches what is still queued while the engine still exists, then destroys the engine before
  // the menu bars and hooks are reset.
  ~FilesFixture() {
    menu_test::pump();
    skinner::destroy_skin_engine(std::move(holder_));
    hooks::reset_menu_bars();
    hooks::reset_hooks();
    std::error_code ignored;
    fs::remove_all(art_folder_, ignored);
  }
  FilesFixture(const FilesFixture&) = delete;
  FilesFixture& operator=(const FilesFixture&) = delete;

  skinner::Properties& holder() { return *holder_; }
  const skin_test::Device& device() const { return device_; }

 private:
  // Members are destroyed in reverse order of declaration: the engine first, then the scheduler
  // and clock, and the device last.
  skin_test::Device device_;
  fs::path art_folder_;
  std::unique_ptr<platform::testing::VirtualClock> clock_;
  std::unique_ptr<CActiveScheduler> scheduler_;
  std::unique_ptr<skinner::Properties> holder_;
};

// Keeps only the low byte of each code unit, which is enough because every name the tests compare
// is ASCII.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The form holding the list (or the browser) the test makes; it records commands.
class FilesForm final : public skinner::Form {
 public:
  explicit FilesForm(skinner::Properties& properties) : Form(nullptr, properties, u"FormFiles") {}
  // Destroys the list before the browser, the reverse of what member destruction would do, and
  // both before the Form base is torn down.
  ~FilesForm() override {
    list.reset();
    browser.reset();
  }

  // Calling this again replaces the earlier list, which is destroyed when the unique_ptr is reset.
  ControlFileList& make_list() {
    list = std::make_unique<ControlFileList>(*this, u"lstFiles", Mode::named);
    return *list;
  }
  // The panel builds its own form from "FormBrowser", whose "lstFiles" has no looks or icons; the
  // returned list is the one inside that panel, owned by the browser.
  ControlFileList& make_browser() {
    browser = std::make_unique<skinner::ControlFileBrowser>(*this, u"brwFiles", Mode::named);
    return browser->file_list();
  }

  // Records each command the list raises (the file browser's "Ok") and reports it handled.
  bool on_command(const std::u16string& command) override {
    commands.push_back(narrow(command));
    return true;
  }

  std::unique_ptr<ControlFileList> list;
  std::unique_ptr<skinner::ControlFileBrowser> browser;
  Texts commands;
};

// The texts of the rows as the list shows them.
Texts row_texts(ControlFileList& list) {
  Texts texts;
  for (int row = 0; row < list.row_count(); ++row) texts.push_back(narrow(list.entry_at(row).text));
  return texts;
}

// The up entry, then folders, then files, each sorted by name ignoring case. Byte order would put
// "B.ogg" and "D.Mp3" before "a.WAV"; here they come after "a.WAV" and "c".
const Texts kMusicRows = {"...", "Jazz", "rock", "a.WAV", "B.ogg", "c", "D.Mp3", "e.PNG", "f.qel", "g.kmz", "h.txt"};

// ---- Listing ----

TEST(FileList, the_root_has_no_up_entry_and_leaves_back_to_the_form) {
  FilesFixture fixture;
  FilesForm form(fixture.holder());
  ControlFileList& list = form.make_list();
  // A fresh list starts at the root with row 0 current. At the root, ESCAPE returns false, so the
  // key is left to the form.
  EXPECT_TRUE(list.at_root());
  ASSERT_GT(list.row_count(), 0);
  const Texts texts = row_texts(list);
  EXPECT_NE(texts.front(), "...");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Music"), texts.end());
  EXPECT_EQ(list.get_current(), 0);
  EXPECT_FALSE(list.on_key_down(skinner::key::ESCAPE));
  EXPECT_TRUE(list.at_root());
}

TEST(FileList, a_folder_lists_up_then_folders_then_files_by_name_ignoring_case) {
  FilesFixture fixture;
  FilesForm form(fixture.holder());
  ControlFileList& list = form.make_list();
  // Forward slashes and a trailing separator are stored as "\Music".
  list.change_folder(u"/Music/");
  EXPECT_EQ(narrow(list.folder()), "\\Music");
  EXPECT_EQ(row_texts(list), kMusicRows);
  // The up entry's name is the parent folder, here the root "\".
  const FileEntry up = list.entry_at(0);
  EXPECT_EQ(up.kind, FileEntry::UP);
  EXPECT_EQ(narrow(up.name), "\\");
  EXPECT_EQ(list.entry_at(1).kind, FileEntry::FOLDER);
  EXPECT_EQ(narrow(list.entry_at(2).name), "\\Music\\rock");
  EXPECT_EQ(list.entry_at(3).kind, FileEntry::FILE);
  // Asking for a row one past the end gives an entry of kind NONE.
  EXPECT_EQ(list.entry_at(list.row_count()).kind, FileEntry::NONE);
}

TEST(FileList, back_goes_to_the_parent_folder_with_the_folder_just_left_selected) {
  FilesFixture fixture;
  FilesForm form(fixture.holder());
  ControlFileList& list = form.make_list();
  show_and_paint(form);
  // Starts three levels deep. Each ESCAPE goes through the form, and key down is paired with key
  // up as a real press would be.
  list.change_folder(u"\\Music\\rock\\deep");
  struct Step {
    std::string folder;
    std::string current;
  };
  for (const Step& step :
       {Step{"\\Music\\rock", "\\Music\\rock\\deep"}, Step{"\\Music", "\\Music\\rock"}, Step{"\\", "\\Music"}}) {
    SCOPED_TRACE(step.folder);
    EXPECT_TRUE(form.on_key_down(skinner::key::ESCAPE));
    form.on_key_up(skinner::key::ESCAPE);
    EXPECT_EQ(narrow(list.folder()), step.folder);
    EXPECT_EQ(narrow(list.get_current_name()), step.current);
  }
  // Once the list is back at the root, the form no longer handles ESCAPE.
  EXPECT_FALSE(form.on_key_down(skinner::key::ESCAPE));

  // A folder named through a macro is stored expanded, so that up still walks its parents.
  list.change_folder(u"%app_path%");
  EXPECT_EQ(narrow(list.folder()), "\\Program Files\\Bellwick");
  list.go_up();
  EXPECT_EQ(narrow(list.folder()), "\\Program Files");
  EXPECT_EQ(narrow(list.get_current_name()), "\\Program Files\\Bellwick");
}

TEST(FileList, filters_show_only_their_extensions_once_each_and_keep_every_file) {
  FilesFixture fixture;
  FilesForm form(fixture.holder());
  ControlFileList& list = form.make_list();
  // With change set, this lists "\Music" and makes "D.Mp3" current before any filter is added.
  list.set_path(u"\\Music\\D.Mp3", true);
  struct Step {
    const char16_t* filter;
    std::vector<std::u16string> filters;
    Texts rows;
  };
  // ".MP3" is kept as "mp3", and "x.Wav" gives "wav" from its extension. The later "mp3" and "WAV"
  // are already present in another case and add nothing. The up entry and folders show under every
  // filter.
  const Step steps[] = {
      {u".MP3", {u"mp3"}, {"...", "Jazz", "rock", "D.Mp3"}},
      {u"x.Wav", {u"mp3", u"wav"}, {"...", "Jazz", "rock", "a.WAV", "D.Mp3"}},
      {u"mp3", {u"mp3", u"wav"}, {"...", "Jazz", "rock", "a.WAV", "D.Mp3"}},
      {u"WAV", {u"mp3", u"wav"}, {"...", "Jazz", "rock", "a.WAV", "D.Mp3"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(narrow(step.filter));
    // Listing the folder again under the filters so far must not lose the files a later
    // filter shows.
    list.refill();
    list.add_filter(step.filter);
    EXPECT_EQ(list.filters(), step.filters);
    EXPECT_EQ(row_texts(list), step.rows);
    // The filters narrow only the rows shown; the list's entries still hold all eleven items of
    // the folder.
    EXPECT_EQ(list.entries().size(), kMusicRows.size());
    // The file that was current stays current in its new row.
    EXPECT_EQ(narrow(list.get_current_name()), "\\Music\\D.Mp3");
  }
  // The filters carry over into another folder.
  list.change_folder(u"\\Music\\Jazz");
  EXPECT_EQ(row_texts(list), (Texts{"...", "x.mp3"}));
}

TEST(FileList, each_entry_shows_the_icon_of_its_kind_or_extension) {
  FilesFixture fixture;
  FilesForm form(fixture.holder());
  ControlFileList& list = form.make_list();
  list.change_folder(u"\\Music");
  show_and_paint(form);
  const auto target = grab(form);
  save_shot(*target, "FileListIcons");
  const std::pair<std::string, std::uint32_t> expected[] = {
      {"...", kUpColour},     {"Jazz", kFolderColour}, {"rock", kFolderColour}, {"a.WAV", kAudioColour},
      {"B.ogg", kFileColour}, {"c", kFileColour},      {"D.Mp3", kAudioColour}, {"e.PNG", kImageColour},
      {"f.qel", kQelColour},  {"g.kmz", kKmzColour},   {"h.txt", kFileColour}};
  ASSERT_EQ(list.row_count(), static_cast<int>(std::size(expected)));
  for (int row = 0; row < list.row_count(); ++row) {
    const auto& [text, colour] = expected[row];
    SCOPED_TRACE(text);
    EXPECT_EQ(narrow(list.entry_at(row).text), text);
    // Column 0 is the icon column; the 20 x 20 cell sits at the row's top-left corner.
    const Point cell = list.cell_position(0, row);
    // Centred: the 8 x 8 icon covers (6..13, 6..13) of the 20 x 20 cell.
    EXPECT_EQ(target->at(cell.x + 6, cell.y + 6), colour);
    EXPECT_EQ(target->at(cell.x + 13, cell.y + 13), colour);
    // Just outside the icon the row background shows through. Row 0 is current after
    // change_folder, so it uses the grey "current" look and the other rows the white one.
    EXPECT_EQ(target->at(cell.x + 5, cell.y + 5), row == 0 ? kGrey : kWhite);
  }
  // Names start at the icon column's right edge, centred on the row: "Jazz" in black.
  const Point name = list.cell_position(1, 1);
  // Row 10 of the name cell crosses the first letter of "Jazz", which inks the cell's first five
  // columns in black; row 2 lies above the letter.
  EXPECT_EQ(name.x, list.position().x + 20);
  EXPECT_EQ(rows(*target, name, {6, 20})[10], "KKKKKW");
  EXPECT_EQ(rows(*target, name, {6, 20})[2], "WWWWWW");
}

TEST(FileList, set_path_lists_the_folder_and_selects_the_entry_or_row_0) {
  FilesFixture fixture;
  FilesForm form(fixture.holder());
  ControlFileList& list = form.make_list();
  struct Case {
    const char16_t* path;
    bool change;
    std::string folder;
    int row;
  };
  // With change, a file is found ignoring case, a folder is selected in its parent's listing, and
  // a missing folder falls back to the root. Without change, the listed folder stays and only the
  // matching row, or row 0, becomes current; an empty path also leaves the folder unchanged.
  const Case cases[] = {
      {u"\\Music\\D.MP3", true, "\\Music", 6},
      {u"\\Nope\\x.wav", true, "\\", 0},
      {u"\\Music\\rock\\deep", true, "\\Music\\rock", 1},
      {u"\\Music", false, "\\Music\\rock", 0},  // only the up entry has the name
      {u"\\Music\\zzz.mp3", true, "\\Music", 0},
      {u"\\Music\\Jazz", false, "\\Music", 1},
      {u"", false, "\\Music", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.path));
    list.set_path(c.path, c.change);
    EXPECT_EQ(narrow(list.folder()), c.folder);
    EXPECT_EQ(list.get_current(), c.row);
  }
}

// ---- Activation ----

TEST(FileList, the_action_key_opens_folders_and_up_and_gives_the_form_ok_for_a_file) {
  FilesFixture fixture;
  FilesForm form(fixture.holder());
  // The list lives inside the browser panel, and the browser is what turns activating a file into
  // the form's "Ok" command.
  ControlFileList& list = form.make_browser();
  show_and_paint(form);
  list.set_path(u"\\Music\\a.WAV", true);
  const auto action = [&] {
    const bool handled = form.on_key_down(skinner::key::ACTION);
    form.on_key_up(skinner::key::ACTION);
    return handled;
  };
  // "a.WAV" is a file: the form gets "Ok" and the folder stays "\Music".
  EXPECT_TRUE(action());
  EXPECT_EQ(form.commands, Texts{"Ok"});
  EXPECT_EQ(narrow(list.folder()), "\\Music");

  // Without change this only selects "Jazz" in "\Music", so the next action opens it with the up
  // entry (row 0) current; one more action goes back and reselects "Jazz". No second "Ok" is sent.
  list.set_path(u"\\Music\\Jazz", false);
  EXPECT_TRUE(action());
  EXPECT_EQ(narrow(list.folder()), "\\Music\\Jazz");
  EXPECT_EQ(list.get_current(), 0);
  EXPECT_TRUE(action());
  EXPECT_EQ(narrow(list.folder()), "\\Music");
  EXPECT_EQ(narrow(list.get_current_name()), "\\Music\\Jazz");
  EXPECT_EQ(form.commands, Texts{"Ok"});
}

TEST(FileList, a_tap_opens_a_folder_and_only_selects_a_file) {
  FilesFixture fixture;
  FilesForm form(fixture.holder());
  ControlFileList& list = form.make_list();
  list.change_folder(u"\\Music");
  show_and_paint(form);
  const auto tap = [&](const Point& point) {
    // The press and release go straight to the form's window, with the point packed into lParam.
    SendMessageW(form.hwnd(), WM_LBUTTONDOWN, 0, point_lparam(point));
    SendMessageW(form.hwnd(), WM_LBUTTONUP, 0, point_lparam(point));
  };
  // A point 10 pixels into the name column of the row, clear of the icon column.
  const auto name_of_row = [&](int row) {
    const Point cell = list.cell_position(1, row);
    return Point{cell.x + 10, cell.y + 10};
  };
  // Row 3 is "a.WAV", a file: the tap only selects it and raises no command. Row 2 is "rock", a
  // folder, which the tap opens.
  tap(name_of_row(3));
  EXPECT_EQ(narrow(list.get_current_name()), "\\Music\\a.WAV");
  EXPECT_EQ(narrow(list.folder()), "\\Music");
  EXPECT_TRUE(form.commands.empty());

  tap(name_of_row(2));
  EXPECT_EQ(narrow(list.folder()), "\\Music\\rock");
  EXPECT_EQ(row_texts(list), (Texts{"...", "deep"}));

  // Below the last row nothing happens.
  tap({name_of_row(0).x, name_of_row(0).y + 100});
  EXPECT_EQ(narrow(list.folder()), "\\Music\\rock");
  EXPECT_EQ(list.get_current(), 0);

  // Tapping the up entry goes back to "\Music" with "rock" reselected.
  tap(name_of_row(0));
  EXPECT_EQ(narrow(list.folder()), "\\Music");
  EXPECT_EQ(narrow(list.get_current_name()), "\\Music\\rock");
  EXPECT_TRUE(form.commands.empty());
}

TEST(FileList, on_a_smartphone_back_goes_up_and_at_the_root_steps_back_out_of_the_program) {
  // The form is made foreground and its menu bar refreshed before keys go through
  // menu_test::press.
  FilesFixture fixture("smartphone-176x220");
  FilesForm form(fixture.holder());
  ControlFileList& list = form.make_list();
  SetForegroundWindow(form.hwnd());
  show_and_paint(form);
  menu_test::refresh(form);
  list.change_folder(u"\\Music");
  // "\Music" is one level down, so the first back goes to the root without leaving the program;
  // only the second, at the root, calls navigate back.
  menu_test::press(VK_ESCAPE);
  EXPECT_TRUE(list.at_root());
  EXPECT_EQ(hooks::navigate_back_calls(), 0);
  menu_test::press(VK_ESCAPE);
  EXPECT_EQ(hooks::navigate_back_calls(), 1);
}

// ---- Many files ----

// Counts the rows it draws.
class CountingFileList final : public ControlFileList {
 public:
  using ControlFileList::ControlFileList;
  // Records the row, then draws it as the base class would.
  void draw_item(int column, int row, skinner::Canvas& canvas, const Point& position, const Point& size, bool selected,
                 bool highlighted) override {
    drawn.insert(row);
    ControlFileList::draw_item(column, row, canvas, position, size, selected, highlighted);
  }
  std::set<int> drawn;
};

TEST(FileList, a_thousand_files_are_all_listed_and_a_paint_draws_only_the_rows_in_view) {
  FilesFixture fixture;
  // "%04d" pads the numbers so that sorting by name also sorts by number; with the up entry there
  // are 1001 rows, and row 1000 is "f0999.mp3".
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "\\Big\\f%04d.mp3", i);
    platform::testing::write_host(fixture.device().host(name), "");
  }
  FilesForm form(fixture.holder());
  // Made directly instead of through make_list, so the draw_item override is in place. Declared
  // after the form, it is destroyed first.
  CountingFileList list(form, u"lstFiles", Mode::named);
  list.change_folder(u"\\Big");
  ASSERT_EQ(list.row_count(), 1001);
  EXPECT_EQ(narrow(list.entry_at(1000).text), "f0999.mp3");
  show_and_paint(form);

  // Clears the record, asks for a repaint and grabs the form so that the paint is carried out,
  // then returns the rows drawn.
  const auto paint = [&] {
    list.drawn.clear();
    list.repaint();
    grab(form);
    return list.drawn;
  };
  // 268 pixels of 20-pixel rows: 13 whole rows and part of a 14th.
  std::set<int> drawn = paint();
  EXPECT_EQ(drawn.size(), 14u);
  EXPECT_EQ(*drawn.begin(), 0);
  EXPECT_EQ(*drawn.rbegin(), 13);

  // END makes the last file current and scrolls it into view; the paint after it draws at most a
  // screen of rows, ending at row 1000 and starting no earlier than row 987.
  EXPECT_TRUE(form.on_key_down(skinner::key::END));
  EXPECT_EQ(narrow(list.get_current_name()), "\\Big\\f0999.mp3");
  drawn = paint();
  EXPECT_LE(drawn.size(), 14u);
  EXPECT_EQ(*drawn.rbegin(), 1000);
  EXPECT_GE(*drawn.begin(), 1000 - 13);
}

}  // namespace
