// The settings program's skin and language files as the build makes and installs them: the
// skin must hold every form, template, control and kind the program's code asks for on every
// device profile (a missing one ends the program), its layouts must fit each work area, and
// every language must translate every key the code and the skin use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/DateTime.h"
#include "base/StringTranslator.h"
#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/TempDevice.h"
#include "skin/Picture.h"
#include "skin/Properties.h"
#include "skin/controls/TextDrawing.h"
#include "tools/device/tests/ToolProcess.h"
#include "tools/skin-compiler/SkinCompiler.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kSkinPath[] = u"\\Program Files\\Marn\\Bellwick\\settings.skin";
constexpr char kLanguageFolder[] = "data/languages";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string narrow(const std::u16string& text) { return platform::utf16_to_utf8(text); }

struct Profile {
  const char* preset;
  int scale;
};
constexpr Profile kProfiles[] = {
    {"smartphone-176x220", 1}, {"smartphone-240x320", 1}, {"pocketpc-240x320", 1}, {"pocketpc-480x640", 2}};

// Each form and template with the controls the program's code makes from it.
const std::vector<std::pair<std::u16string, std::vector<std::u16string>>>& forms() {
  static const std::vector<std::pair<std::u16string, std::vector<std::u16string>>> table = {
      {u"FormMain", {u"menu", u"listOptions"}},
      {u"FormSchedule", {u"menu", u"tab"}},
      {u"TplScheduleTabs", {u"tabDay", u"tabWeek", u"tabMonth"}},
      {u"TplScheduleDay",
       {u"listTimes", u"frmCaption", u"frmTime", u"frmName", u"btnCalendar", u"btnSignal", u"btnTime", u"btnNote"}},
      {u"TplScheduleWeek", {u"listAlarms", u"frmCaption", u"btnPrev", u"btnNext"}},
      {u"TplScheduleMonth", {u"listAlarms", u"frmCaption", u"btnPrev", u"btnNext"}},
      {u"FormAlarm",
       {u"menu", u"panelAudio", u"frmDate", u"pnlHour", u"pnlMinute", u"cmbPerodicity", u"editName", u"chkSignal",
        u"chkTime", u"chkPause"}},
      {u"TplAudio", {u"btnRecord", u"btnPlay", u"btnStop", u"btnState"}},
      {u"TplSelectDate", {u"frmText", u"frmTextHighlighted", u"btnSelect"}},
      {u"TplNumeric", {u"editText", u"btnDecrease", u"btnIncrease"}},
      {u"FormMessageAlarmAction",
       {u"MenuMain", u"btnCaption", u"frmText", u"frmTime", u"frmPeriodicity", u"frmSubject", u"btnSignal",
        u"btnTime", u"btnNote", u"btnNoteNone"}},
      {u"FormCalendar", {u"menu", u"calendar"}},
      {u"FormPreference", {u"menu", u"btnShow", u"btnTell", u"ctrlVolume"}},
      {u"FormSignal", {u"menu", u"listFiles", u"btnIndicator", u"frmFile"}},
      {u"TplFileBrowser", {u"lstFiles"}},
      {u"FormSkin", {u"menu", u"cmbSkin", u"cmbLanguage", u"frmPreview"}},
      {u"FormTime", {u"menu", u"btnTest", u"cmbScript", u"frmTime", u"pnlAnnounce"}},
      {u"TplAnnounce", {u"cmbPeriodicity", u"timeFrom", u"timeTo", u"btnAnnounce", u"btnWorkDays"}},
  };
  return table;
}

// Pictures, colours and looks the program's own drawing reads beside the engine's.
struct Drawn {
  const char16_t* form;
  const char16_t* control;
  const char16_t* key;
  bool colour;
};
constexpr Drawn kDrawn[] = {
    {u"FormMain", u"listOptions", u"pReminder", false},
    {u"FormMain", u"listOptions", u"pSkin", false},
    {u"FormMain", u"listOptions", u"pTime", false},
    {u"FormMain", u"listOptions", u"pSignal", false},
    {u"FormMain", u"listOptions", u"pPreference", false},
    {u"FormMain", u"listOptions", u"ItemNormalOde", false},
    {u"TplScheduleDay", u"listTimes", u"ItemNormalOde", false},
    {u"TplScheduleWeek", u"listAlarms", u"TimeLine", false},
    {u"TplScheduleWeek", u"listAlarms", u"TimeLineSelected", false},
    {u"TplScheduleWeek", u"listAlarms", u"TimeLabel", false},
    {u"TplScheduleWeek", u"listAlarms", u"TimeLabelSelected", false},
    {u"TplScheduleWeek", u"listAlarms", u"HeaderNormal", true},
    {u"TplScheduleMonth", u"listAlarms", u"ItemNormalEx", false},
    {u"TplScheduleMonth", u"listAlarms", u"ItemNormalEx", true},
    {u"TplScheduleMonth", u"listAlarms", u"ItemSelectedEx", false},
    {u"TplScheduleMonth", u"listAlarms", u"today", false},
    {u"TplScheduleMonth", u"listAlarms", u"ColorDisabled", true},
    {u"TplAudio", u"btnState", u"State0Normal", false},
    {u"TplAudio", u"btnState", u"State1Normal", false},
    {u"TplAudio", u"btnState", u"State2Normal", false},
    {u"TplNumeric", u"editText", u"Normal", false},
    {u"TplNumeric", u"editText", u"NormalFocused", false},
    {u"TplNumeric", u"editText", u"Selection", false},
    {u"TplNumeric", u"editText", u"SelectionFocused", true},
    {u"FormMessageAlarmAction", u"btnNoteNone", u"Disabled", false},
    {u"FormMessageAlarmAction", u"btnSignal", u"CheckedDisabled", false},
};

// String properties that name another form or a kind.
constexpr const char16_t* kFormKeys[] = {u"FormTemplate", u"DropdownForm"};
constexpr const char16_t* kKindKeys[] = {u"KindGrid",  u"KindMin",    u"KindMax",   u"KindScroll", u"KindHScroll",
                                         u"KindSpace", u"KindTrack",  u"ButtonKind", u"EditKind",  u"ListKind"};

const char* build_skin() { return BELLWICK_SETTINGS_SKIN; }

// The compiled skin on a fresh device of the profile, loaded as the program loads it.
class LoadedSkin {
 public:
  explicit LoadedSkin(const Profile& profile) : device_(profile.preset) {
    const fs::path target = device_.host(narrow(kSkinPath));
    fs::create_directories(target.parent_path());
    fs::copy_file(build_skin(), target);
    const platform::device::Profile& device = platform::device::profile();
    const RECT area = device.work_area();
    holder_ = skinner::create_skin_engine();
    skinner::load_skin(*holder_, kSkinPath, u"", {device.screen_width, device.screen_height},
                       {area.right - area.left, area.bottom - area.top});
    work_area_ = {(area.right - area.left) / profile.scale, (area.bottom - area.top) / profile.scale};
  }
  ~LoadedSkin() { skinner::destroy_skin_engine(std::move(holder_)); }

  skinner::PropertiesImpl& store() { return holder_->store(); }
  skinner::Properties& holder() { return *holder_; }
  // The chosen variant's design size; (0, 0) without one.
  liba::Point form_size(std::u16string_view form) {
    if (!store().select_form(form)) return {};
    return store().find_point(store().find_form_record(form), u"Size").value_or(liba::Point{});
  }
  std::optional<std::u16string> string_of(std::u16string_view form, std::u16string_view name,
                                          std::u16string_view key) {
    skinner::RecordRef record = form.empty() ? store().block().find_record(store().block().kind_root(), name, counters_)
                                             : store().select_control(form, name);
    if (!record) return std::nullopt;
    return store().find_string(record, key);
  }
  const liba::Point& work_area() const { return work_area_; }
  // A grid's width inside its borders on this screen, with the form at its design size.
  int inner_width(std::u16string_view form, std::u16string_view grid) {
    skinner::RecordRef record = store().select_control(form, grid);
    const int scale = store().scale();
    return scale * (store().find_point(record, u"Size").value_or(liba::Point{}).x -
                    store().find_point(record, u"BorderMin").value_or(liba::Point{}).x -
                    store().find_point(record, u"BorderMax").value_or(liba::Point{}).x);
  }
  // The widest abbreviated day name in the font of the schedule page's grid "listAlarms".
  int widest_day_name(std::u16string_view form, std::u16string_view font_key) {
    const skinner::Font font = holder().get_font(form, u"listAlarms", font_key, {});
    int widest = 0;
    for (int day = 0; day < 7; ++day)
      widest = std::max(widest, skinner::measure_text(font, os::DateTime::day_name(day, false)).x);
    return widest;
  }

 private:
  platform::testing::TempDevice device_;
  std::unique_ptr<skinner::Properties> holder_;
  liba::Point work_area_;
  skinner::SearchCounters counters_;
};

TEST(SettingsSkinTest, holds_every_form_control_and_kind_the_program_asks_for_on_every_profile) {
  skinner::SkinRequirements requirements;
  for (const auto& [form, controls] : forms()) {
    requirements.forms.push_back(form);
    for (const std::u16string& control : controls) requirements.controls.emplace_back(form, control);
  }
  for (const Profile& profile : kProfiles) {
    SCOPED_TRACE(profile.preset);
    LoadedSkin skin(profile);
    ASSERT_TRUE(skin.store().usable()) << "the skin or one of its pictures did not load";
    EXPECT_EQ(skin.store().scale(), profile.scale);
    EXPECT_EQ(narrow(skin.store().first_missing(requirements)), "");

    // Every template and kind named by the controls' properties, and the kinds those kinds
    // name in turn (the scroll bars' buttons), exist.
    std::vector<std::pair<std::u16string, std::u16string>> records(requirements.controls);
    std::set<std::u16string> kinds;
    for (std::size_t next = 0; next < records.size(); ++next) {
      const auto [form, name] = records[next];
      for (const char16_t* key : kFormKeys)
        if (std::optional<std::u16string> target = skin.string_of(form, name, key)) {
          EXPECT_TRUE(skin.store().select_form(*target)) << narrow(name) << " " << narrow(key) << " " << narrow(*target);
        }
      for (const char16_t* key : kKindKeys) {
        std::optional<std::u16string> kind = skin.string_of(form, name, key);
        if (!kind || !kinds.insert(*kind).second) continue;
        requirements.kinds.push_back(*kind);
        records.emplace_back(u"", *kind);
      }
    }
    EXPECT_EQ(narrow(skin.store().first_missing(requirements)), "");
    EXPECT_TRUE(kinds.count(u"KindVScroll")) << "the lists name no scroll bar";

    for (const Drawn& drawn : kDrawn) {
      skinner::RecordRef record = skin.store().select_control(drawn.form, drawn.control);
      ASSERT_TRUE(record) << narrow(drawn.control);
      EXPECT_TRUE(drawn.colour ? skin.store().find_color(record, drawn.key).has_value()
                               : skin.store().find_picture(record, drawn.key).has_value())
          << narrow(drawn.form) << "/" << narrow(drawn.control) << " " << narrow(drawn.key);
    }
  }
}

TEST(SettingsSkinTest, every_control_lies_inside_its_form_and_the_week_and_month_fit_their_grids_on_every_profile) {
  for (const Profile& profile : kProfiles) {
    SCOPED_TRACE(profile.preset);
    LoadedSkin skin(profile);
    ASSERT_TRUE(skin.store().usable());
    for (const auto& [form, controls] : forms()) {
      const liba::Point size = skin.form_size(form);
      ASSERT_GT(size.x, 0) << narrow(form);
      EXPECT_LE(size.x, skin.work_area().x) << narrow(form);
      EXPECT_LE(size.y, skin.work_area().y) << narrow(form);
      // A whole form is designed for the width it gets, so the larger layout is the one chosen.
      if (form.starts_with(u"Form")) {
        EXPECT_EQ(size.x, skin.work_area().x) << narrow(form);
      }
      for (const std::u16string& control : controls) {
        skinner::RecordRef record = skin.store().select_control(form, control);
        ASSERT_TRUE(record);
        std::optional<liba::Point> extent = skin.store().find_point(record, u"Size");
        if (!extent) continue;  // made by code: a menu or the caption
        liba::Point at = skin.store().find_point(record, u"Position").value_or(liba::Point{});
        EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x + extent->x <= size.x && at.y + extent->y <= size.y)
            << narrow(form) << "/" << narrow(control) << " at " << at.x << "," << at.y << " size " << extent->x << ","
            << extent->y << " in " << size.x << "," << size.y;
        // A panel's children are laid out on its template's size and stretch from there; a
        // template larger than the panel (one chosen for a larger screen, since templates are
        // chosen by the work area) would widen the panel, and the form with it, past the screen.
        if (std::optional<std::u16string> tpl = skin.string_of(form, control, u"FormTemplate")) {
          const liba::Point designed = skin.form_size(*tpl);
          EXPECT_TRUE(designed.x > 0 && designed.x <= extent->x && designed.y <= extent->y)
              << narrow(form) << "/" << narrow(control) << " is " << extent->x << "," << extent->y << " but "
              << narrow(*tpl) << " needs " << designed.x << "," << designed.y;
        }
      }
    }
    // The week page's day names (the widest plus 10) and its time line share the grid's
    // width, and the month page's names and six week columns share its own; what does not
    // fit would scroll.
    const skinner::Picture line = skin.holder().get_picture(u"TplScheduleWeek", u"listAlarms", u"TimeLine", {});
    ASSERT_FALSE(line.empty());
    EXPECT_LE(skin.widest_day_name(u"TplScheduleWeek", u"HeaderNormal") + 10 + line.get_size().x,
              skin.inner_width(u"TplScheduleWeek", u"listAlarms"));
    const int names = skin.widest_day_name(u"TplScheduleMonth", u"ItemNormal") + 10;
    const skinner::Picture cell = skin.holder().get_picture(u"TplScheduleMonth", u"listAlarms", u"ItemNormalEx", {});
    EXPECT_GE((skin.inner_width(u"TplScheduleMonth", u"listAlarms") - names) / 6, cell.get_size().x);
  }
}

// The keys the program's code translates, beside those the skin names.
std::vector<std::string> code_keys() {
  std::vector<std::string> keys = {
      "mitClose",       "mitReminders",     "mitSkin",         "mitVoiceClock",  "mitAlarm",
      "mitPreference",  "mitBack",          "mitMenu",         "mitNewAlarm",    "mitEditAlarm",
      "mitDeleteAlarm", "mitApply",         "mitCancel",       "mitYes",         "mitNo",
      "mitYesNo",       "periodEveryDay",   "periodDayWeek",   "periodDayMonth", "periodOnce",
      "period_15",      "period_30",        "period_60",       "no_alarms",      "waste_alarms",
      "menuCut",        "menuCopy",         "menuPaste",       "menuDelete",     "menuSelectAll",
      "message_delete_alarm_title",         "message_delete_alarm_text",        "message_delete_alarm_once_text",
      "message_update_alarm_title",         "message_update_alarm_text",        "menuSoftButtonOk",
      "menuSoftButtonMenu",                 "on_picture_failed_to_load",        "#smartphone_tab#",
      "txtBuiltInSound",
  };
  // The boxes that say a change could not be saved.
  for (const char* key : {"message_alarm_not_saved_title", "message_alarm_not_saved_text",
                          "message_settings_not_saved_title", "message_settings_not_saved_text"})
    keys.push_back(key);
  for (int day = 0; day < 7; ++day) keys.push_back("everydayweek" + std::to_string(day));
  for (int day = 1; day <= 31; ++day) keys.push_back("everydaymonth" + std::to_string(day));
  for (int month = 1; month <= 12; ++month) keys.push_back("month" + std::to_string(month));
  return keys;
}

// Every "Text" of the skin source: each one is a language key.
std::set<std::string> skin_text_keys() {
  const std::string source = read_file(fs::path(BELLWICK_SOURCE_DIR) / "data/skins/settings/settings.xml");
  const std::regex text(R"re(<string name="Text" value="([^"]*)"/>)re");
  std::set<std::string> keys;
  for (auto match = std::sregex_iterator(source.begin(), source.end(), text); match != std::sregex_iterator(); ++match)
    keys.insert((*match)[1]);
  return keys;
}

// Every language file of the repository, read by the engine's own reader.
std::map<std::string, liba::StringTranslator::Table> languages(const platform::testing::TempDevice& device) {
  std::map<std::string, liba::StringTranslator::Table> tables;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(BELLWICK_SOURCE_DIR) / kLanguageFolder)) {
    if (entry.path().extension() != ".lng") continue;
    const std::string name = entry.path().filename().string();
    fs::copy_file(entry.path(), device.host("\\" + name));
    liba::StringTranslator reader;
    EXPECT_TRUE(reader.load(platform::utf8_to_utf16("\\" + name))) << name;
    tables[name] = reader.entries();
  }
  return tables;
}

// The contrast ratio of two 0xRRGGBB colours as readability guides measure it: 1 for one
// colour, 21 for black on white.
double contrast(std::uint32_t one, std::uint32_t other) {
  const auto luminance = [](std::uint32_t rgb) {
    const double weights[] = {0.2126, 0.7152, 0.0722};
    double sum = 0;
    for (int channel = 0; channel < 3; ++channel) {
      const double value = static_cast<double>((rgb >> (16 - 8 * channel)) & 0xFF) / 255.0;
      sum += weights[channel] * (value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4));
    }
    return sum;
  };
  const double lighter = std::max(luminance(one), luminance(other));
  const double darker = std::min(luminance(one), luminance(other));
  return (lighter + 0.05) / (darker + 0.05);
}

// The 0xRRGGBB at the middle of a skin picture's bitmap.
std::uint32_t middle_colour(const skinner::Picture& picture) {
  if (!picture.loaded()) return 0;
  const HBITMAP bitmap = picture.rep()->picture();
  BITMAP size{};
  GetObjectW(bitmap, sizeof(size), &size);
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, bitmap);
  const COLORREF colour = GetPixel(dc, size.bmWidth / 2, size.bmHeight / 2);
  SelectObject(dc, previous);
  DeleteDC(dc);
  return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

TEST(SettingsSkinTest, the_digit_typing_replaces_in_a_number_field_reads_on_its_mark_and_on_the_field_around_it) {
  // The mark is only as wide as the digit: a digit in the colour of the field around it
  // loses its outline there ("18" reads as a block and an 8).
  for (const Profile& profile : kProfiles) {
    SCOPED_TRACE(profile.preset);
    LoadedSkin skin(profile);
    skinner::Properties& holder = skin.holder();
    const skinner::Color ink = holder.get_color(u"TplNumeric", u"editText", u"SelectionFocused", {});
    const std::uint32_t digit = (ink.red << 16) | (ink.green << 8) | ink.blue;
    const std::uint32_t mark = middle_colour(holder.get_picture(u"TplNumeric", u"editText", u"Selection", {}));
    const std::uint32_t field = middle_colour(holder.get_picture(u"TplNumeric", u"editText", u"NormalFocused", {}));
    EXPECT_GE(contrast(digit, mark), 4.5) << std::hex << digit << " on " << mark;
    EXPECT_GE(contrast(digit, field), 4.5) << std::hex << digit << " beside " << field;
  }
}

TEST(SettingsSkinTest, every_language_translates_the_same_keys_and_every_key_the_code_and_the_skin_use) {
  platform::testing::TempDevice device;
  const std::map<std::string, liba::StringTranslator::Table> tables = languages(device);
  ASSERT_TRUE(tables.count("English.lng"));
  ASSERT_TRUE(tables.count("German.lng"));
  const liba::StringTranslator::Table& english = tables.at("English.lng");

  std::vector<std::string> needed = code_keys();
  const std::set<std::string> skin_keys = skin_text_keys();
  EXPECT_GT(skin_keys.size(), 20u);
  needed.insert(needed.end(), skin_keys.begin(), skin_keys.end());
  for (const auto& [name, table] : tables) {
    SCOPED_TRACE(name);
    for (const auto& [key, text] : english)
      EXPECT_TRUE(table.count(key)) << "missing " << narrow(key);
    for (const auto& [key, text] : table)
      EXPECT_TRUE(english.count(key)) << "not in English.lng: " << narrow(key);
    for (const std::string& key : needed) {
      auto found = table.find(platform::utf8_to_utf16(key));
      ASSERT_NE(found, table.end()) << "missing " << key;
      EXPECT_FALSE(found->second.empty()) << key;
      // A month name is followed directly by the year in the once-alarm summary.
      if (key.starts_with("month")) {
        EXPECT_TRUE(found->second.ends_with(u" ")) << key;
      }
    }
  }
}

TEST(SettingsSkinTest, the_skin_compiles_with_every_language_file_so_no_key_is_taken_for_a_skin_word) {
  // The build's drawn copy of the source, beside its art.
  const fs::path build = fs::path(build_skin()).parent_path().parent_path().parent_path().parent_path();
  skin_compiler::CompileOptions options;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(BELLWICK_SOURCE_DIR) / kLanguageFolder))
    if (entry.path().extension() == ".lng") options.language_files.push_back(entry.path());
  ASSERT_GE(options.language_files.size(), 2u);
  skin_compiler::CompileResult result = skin_compiler::compile_skin(build / "skin-art/settings/settings.xml", options);
  EXPECT_TRUE(result.skin.has_value()) << result.refusal.message();

  // A language that names a skin word as a key is refused, so the check above has teeth.
  const fs::path folder = fs::temp_directory_path() / "settings-skin-keyword-test";
  fs::create_directories(folder);
  std::ofstream(folder / "bad.lng") << "BOTH_SIDE Both\n";
  options.language_files = {folder / "bad.lng"};
  result = skin_compiler::compile_skin(build / "skin-art/settings/settings.xml", options);
  EXPECT_FALSE(result.skin.has_value());
  fs::remove_all(folder);
}

TEST(SettingsSkinTest, install_puts_the_settings_skin_beside_the_program_and_every_language_file_in_languages) {
  platform::testing::TempDevice device;
  tool_process::Outcome outcome = tool_process::run_tool({"install"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const fs::path folder = device.fs() / "Program Files" / "Marn" / "Bellwick";
  EXPECT_EQ(read_file(folder / "settings.skin"), read_file(build_skin()));
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(BELLWICK_SOURCE_DIR) / kLanguageFolder))
    if (entry.path().extension() == ".lng") {
      EXPECT_EQ(read_file(folder / "languages" / entry.path().filename()), read_file(entry.path()))
          << entry.path().filename();
    }
  // The skin form offers every skin under skins\ to the clock; the settings skin is none of them.
  ASSERT_TRUE(fs::is_directory(folder / "skins"));
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder / "skins")) {
    EXPECT_NE(entry.path().filename(), "settings.skin");
    EXPECT_NE(entry.path().filename(), "settings");
  }
}

}  // namespace
