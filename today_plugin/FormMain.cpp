#include "today_plugin/FormMain.h"

#include "base/FileSystem.h"
#include "base/LanguageChoice.h"
#include "base/Log.h"
#include "base/Path.h"
#include "base/Registry.h"
#include "base/Text.h"
#include "base/Thread.h"
#include "skin/FormImpl.h"
#include "win32/kernel.h"
#include "win32/today.h"

namespace {

constexpr char16_t kProgramFolder[] = u"%program_files%/Marn/Bellwick/";
constexpr char16_t kClockProgram[] = u"Bellwick.exe";
constexpr char16_t kAppPathMacro[] = u"%app_path%";
constexpr char16_t kLanguagesFolder[] = u"languages\\";
constexpr char16_t kSettingsKey[] = u"HKEY_CURRENT_USER\\Software\\Marn\\Bellwick";
constexpr char16_t kStatusPath[] = u"\\windows\\marnbellwick.ini";
constexpr char16_t kStatusMutex[] = u"BellwickToday";
constexpr char16_t kForm[] = u"Main";
constexpr char16_t kStatusFrame[] = u"frmStatus";
constexpr char16_t kStatusButton[] = u"btnStatus";

std::u16string program_folder() { return os::expand_path_macros(kProgramFolder); }

std::u16string languages_folder() { return program_folder() + kLanguagesFolder; }

// The status file's last-write time as the device keeps it (100 ns units); 0 when there is
// none. Compared only for a change, so it is not turned into local time.
std::uint64_t status_file_time() {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(kStatusPath, GetFileExInfoStandard, &data)) return 0;
  return (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// A device path from the root, or one that starts with a path macro (expanded when opened).
bool is_absolute(std::u16string_view path) {
  return !path.empty() && (path.front() == u'\\' || path.front() == u'/' || path.front() == u'%');
}

}  // namespace

// ---- FormMain::FrameWithColor ----

FormMain::FrameWithColor::FrameWithColor(skinner::Container& container, std::u16string_view name, skinner::Mode mode)
    : ControlFrame(container, name, mode) {}

void FormMain::FrameWithColor::set_colour(const skinner::Color& colour) {
  colour_ = colour;
  set_text_colour(colour);
}

void FormMain::FrameWithColor::load() {
  ControlFrame::load();
  if (colour_) set_text_colour(*colour_);
}

// ---- FormMain::ButtonWithHit ----

bool FormMain::ButtonWithHit::hit_test(const liba::Point& point) { return Control::hit_test(point); }

// ---- FormMain ----

FormMain::FormMain(HWND window, skinner::Properties& properties)
    : FormMainToday(window, properties, kForm),
      status_(*this, kStatusFrame, skinner::Mode::named),
      button_(*this, kStatusButton, skinner::Mode::named) {
  status_.set_colour(today_text_color());
  // The controls came after the form placed itself; their needs count now.
  place_window();
}

FormMain::~FormMain() = default;

skinner::SkinRequirements FormMain::skin_requirements() {
  skinner::SkinRequirements requirements;
  requirements.shaped_forms = {{kForm, {{kStatusFrame, kStatusButton}, {}, {}}}};
  return requirements;
}

void FormMain::refresh() { update(); }

void FormMain::update() {
  status_.set_colour(today_text_color());
  bool reread = false;
  std::u16string setting;
  os::registry_read_string(kSettingsKey, u"Language", setting);
  if (setting != language_setting_) {
    // A setting that names no language file gets English, not the bare keys.
    const std::u16string file = os::choose_language_file(language_file(setting), languages_folder());
    if (!file.empty()) properties().load_language(file);
    language_setting_ = setting;
    reread = true;
  }
  // The time stamp alone is read without the mutex, twice a second all day: when nothing
  // changed, the query takes no lock and reads no file. A change is read under the mutex,
  // with the stamp taken again there, so a file the clock is still writing is read whole.
  if (!reread && status_file_time() == status_time_) return;
  os::NamedMutexLock lock(kStatusMutex);
  if (!lock.held()) {
    // Unguarded, the file may be about to change: the next query tries again.
    status_time_.reset();
    return;
  }
  status_time_ = status_file_time();
  const skinner::Properties& words = properties();
  status_.set_text(status_text(os::XmlDocument::load(kStatusPath), words.translate_key(u"no_alarms"),
                               words.translate_key(u"waste_alarms")));
}

std::u16string FormMain::status_text(const os::XmlNode& document, std::u16string_view no_alarms,
                                     std::u16string_view waste_alarms) {
  if (document.is_null()) return std::u16string(no_alarms);
  // The elements lie under the root "Status"; a file whose root is "Next" has no count.
  os::XmlNode parent = document.find_child(u"Status");
  if (parent.is_null()) parent = document;
  int quantity = 0;
  std::u16string text;
  if (parent.find_child(u"Unviewed").attribute(u"quantity", text) && !liba::parse_int(text, quantity)) quantity = 0;
  if (quantity > 0) {
    std::u16string line(waste_alarms);
    line += u" : ";
    liba::append(line, quantity);
    return line;
  }
  const os::XmlNode next = parent.find_child(u"Next");
  std::u16string name;
  std::u16string time;
  next.attribute(u"name", name);
  next.attribute(u"time", time);
  if (name.empty()) return std::u16string(no_alarms);
  return name + u"  " + time;
}

std::u16string FormMain::language_file(std::u16string_view setting) {
  const std::u16string folder = program_folder();
  if (setting.starts_with(kAppPathMacro)) {
    std::u16string_view rest = setting.substr(std::u16string_view(kAppPathMacro).size());
    while (!rest.empty() && (rest.front() == u'\\' || rest.front() == u'/')) rest.remove_prefix(1);
    return os::path_join(folder, rest);
  }
  if (is_absolute(setting)) return std::u16string(setting);
  return os::path_join(folder, setting);
}

bool FormMain::on_key_down(int key) {
  if (key == skinner::key::ACTION) {
    start_clock_program();
    return true;
  }
  return FormMainToday::on_key_down(key);
}

bool FormMain::on_click_broadcast(skinner::Control* sender, const liba::Point&) {
  if (sender == &button_ || (sender && sender->id() == u"btnIcon")) start_clock_program();
  return true;
}

void FormMain::place_window() {
  RECT client{};
  GetClientRect(hwnd(), &client);
  const int width = client.right > 0 ? client.right : skinner::FormImpl::get_screen_size().x;
  SetWindowPos(hwnd(), nullptr, 0, 0, width, design_size().y, SWP_NOMOVE | SWP_NOZORDER);
}

skinner::Color FormMain::today_text_color() const {
  const COLORREF colour = static_cast<COLORREF>(SendMessageW(GetParent(hwnd()), TODAYM_GETCOLOR, TODAYCOLOR_TEXT, 0));
  return {GetRValue(colour), GetGValue(colour), GetBValue(colour), 255};
}

void start_clock_program() { os::execute_file(os::path_join(program_folder(), kClockProgram), u""); }
