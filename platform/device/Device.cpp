// Serves the device folder, its profile and its presets to the rest of the stand-in.
// The display hardware keys are read into `display` (Hardware.h); the emulated libraries'
// keys stay in `values` for the libraries to read.
#include "platform/device/Device.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

namespace platform::device {
namespace {

// Guards root_override, cached_profile and cached_generation; root_generation is atomic and is
// read without it.
std::mutex state_mutex;
// Set by set_root; when present, root() returns it before looking at the environment.
std::optional<std::filesystem::path> root_override;
// Starts at 1 and is only increased, by set_root and init, so a cached_generation of 0 never
// matches it.
std::atomic<unsigned> root_generation{1};
// Profiles read so far, never freed: callers hold references across a device switch (tests),
// and a thread that answers other programs may read the profile while the process exits.
std::vector<std::unique_ptr<const Profile>>& kept_profiles() {
  // Allocated with new and never deleted, so the vector also survives static destruction at exit.
  static auto* kept = new std::vector<std::unique_ptr<const Profile>>;
  return *kept;
}
// Points into kept_profiles and is current only while cached_generation equals root_generation.
const Profile* cached_profile = nullptr;
unsigned cached_generation = 0;

// Returns an empty string when the text is all blanks; for example "  a b \r" gives "a b".
std::string trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

// A whole decimal number no smaller than `minimum`.
bool parse_int(const std::string& text, int& out, int minimum = 0) {
  int value = 0;
  // from_chars takes no leading blanks or '+', so " 5" and "+5" fail.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check rejects trailing text such as "12px", and an out-of-range value sets error; with
  // the default minimum of 0 any negative number fails.
  if (error != std::errc() || end != text.data() + text.size() || value < minimum) return false;
  // On failure out keeps whatever it held, so the caller's field is left as it was.
  out = value;
  return true;
}

// Keyed by the same numbers that appear in folder.N keys; the paths are device paths with
// backslashes, which init maps under the fs folder.
std::map<int, std::string> standard_folders() {
  return {{2, "\\Windows\\Start Menu\\Programs"},
          {5, "\\My Documents"},
          {7, "\\Windows\\StartUp"},
          {11, "\\Windows\\Start Menu"},
          {36, "\\Windows"},
          {38, "\\Program Files"}};
}

Profile make_preset(std::string name, std::string platform, int width, int height, int dpi, int os_major) {
  Profile p;
  p.name = std::move(name);
  p.platform_type = std::move(platform);
  p.screen_width = width;
  p.screen_height = height;
  p.screen_dpi = dpi;
  p.os_major = os_major;
  // Only the exact spelling "SmartPhone" picks the smartphone text; every other platform gets the
  // other one.
  p.oem_info = p.platform_type == "SmartPhone" ? "Bellwick Emulated Smartphone" : "Bellwick Emulated PocketPC";
  p.special_folders = standard_folders();
  // Only PocketPC bases start with a storage card; smartphones have none unless a storage_cards
  // key adds one.
  if (p.platform_type == "PocketPC") p.storage_cards = {"Storage Card"};
  return p;
}

void apply(Profile& p, const std::string& key, const std::string& value) {
  // Every key is stored raw in values first, recognised or not, so to_ini can write back keys that
  // no typed field holds.
  p.values[key] = value;
  int number = 0;
  if (key == "name") p.name = value;
  else if (key == "platform") p.platform_type = value;
  else if (key == "os_major" && parse_int(value, number)) p.os_major = number;
  else if (key == "os_minor" && parse_int(value, number)) p.os_minor = number;
  else if (key == "screen_width" && parse_int(value, number, 1)) p.screen_width = number;
  else if (key == "screen_height" && parse_int(value, number, 1)) p.screen_height = number;
  else if (key == "screen_bits" && parse_int(value, number, 1)) p.screen_bits = number;
  else if (key == "screen_dpi" && parse_int(value, number, 1)) p.screen_dpi = number;
  else if (key == "font") p.font = value;
  else if (key == "oem_info") p.oem_info = value;
  else if (key == "processor") p.processor = value;
  else if (key == "code_page" && parse_int(value, number, 1)) p.code_page = static_cast<unsigned>(number);
  else if (key == "locale") p.locale = value;
  else if (key == "time_zone") p.time_zone = value;
  else if (key == "storage_cards") {
    // The list is replaced rather than extended; an empty value leaves no cards.
    p.storage_cards.clear();
    std::stringstream list(value);
    std::string item;
    while (std::getline(list, item, ',')) {
      item = trim(item);
      // Blank items are dropped, so "SD , ,Card" gives the two cards "SD" and "Card".
      if (!item.empty()) p.storage_cards.push_back(item);
    }
  } else if (key.rfind("folder.", 0) == 0 && parse_int(key.substr(7), number)) {
    // The text after "folder." must be a whole non-negative number, as in "folder.5"; an empty
    // value removes that folder from the profile rather than storing an empty path.
    if (value.empty()) p.special_folders.erase(number);
    else p.special_folders[number] = value;
  } else {
    // Any key not matched above, including "folder.x" with no number, is passed on to the display
    // hardware settings.
    apply_display_key(p.display, key, value);
  }
}

// The display-hardware presets, one per way of reaching the screen. Frames sit at
// 0x0A000000 unless stated, where the low 19 address bits are below 0x42000 (not the slow
// graphics chip's memory); "gx" is width height x-pitch y-pitch bpp format of the game display
// library, "gx.frame" the device address of its pixel (0, 0).
struct DisplayPreset {
  // The preset's own name, as passed to preset().
  const char* name;
  // The name of the base preset it copies; it must be one of the four in base_presets.
  const char* base;
  // Newline-separated "key = value" lines, applied in order over the base.
  const char* keys;
};

// Builds the keys of a 240 x 320, 16-bit frame of 153600 bytes (240 * 320 * 2); LAYOUT is the x-
// and y-pitch pair used by both gx and panel, and FIRST_PIXEL and FIRST_OFFSET locate pixel (0,
// 0). For "-2 -480" the offset is 153600 - 2 = 153598, the last pixel, and the address is
// 0x0A000000 + 153598 = 0x0A0257FE.
#define GAPI_240X320(LAYOUT, FIRST_PIXEL, FIRST_OFFSET) \
  "libraries = coredll.dll aygshell.dll gx.dll\n"       \
  "memory.frame = 153600\n"                             \
  "map.virtual.0x0A000000 = frame 0 153600\n"           \
  "gx = 240 320 " LAYOUT " 16 0xA0\n"                   \
  "gx.frame = " FIRST_PIXEL "\n"                        \
  "gx.dram = no\n"                                      \
  "panel = frame " FIRST_OFFSET " " LAYOUT "\n"

// CONTROL is the only part that varies: display-xscale passes 1 and display-imageon passes 0 as
// the first word written into the lcd memory.
#define XSCALE_LCD(CONTROL)                          \
  "processor_id = 0x69052D06\n"                       \
  "memory.lcd = 4096\n"                               \
  "map.physical.0x44000000 = lcd 0 4096\n"            \
  "poke32.lcd.0 = " CONTROL "\n"                      \
  "poke32.lcd.4 = 239\n"                              \
  "poke32.lcd.8 = 319\n"                              \
  "poke32.lcd.12 = 0x04000000\n"                      \
  "register.lcd.0x20C = 12000\n"

const std::vector<DisplayPreset>& display_presets() {
  // apply runs on each line in order, so where a key repeats, as gx.dram and panel in
  // display-gapi-dram or libraries in display-imageon, values keeps the last text.
  static const std::vector<DisplayPreset> list = {
      {"display-gdi12", "pocketpc-240x320", "screen_bits = 12\n"},
      {"display-gdi16", "pocketpc-240x320", "libraries = coredll.dll aygshell.dll\n"},
      {"display-gdi32", "pocketpc-240x320", "screen_bits = 32\n"},
      {"display-gapi-dram", "pocketpc-240x320",
       GAPI_240X320("2 480", "0x0A000000", "0")
       "gx.dram = yes\nmemory.panel = 153600\ngx.panel = panel\npanel = panel 0 2 480\n"},
      {"display-gapi-vram", "pocketpc-240x320", GAPI_240X320("2 480", "0x0A000000", "0")},
      {"display-gapi-open-fails", "pocketpc-240x320",
       GAPI_240X320("2 480", "0x0A000000", "0") "gx.open = fails\ngxinfo = 0x0A000000 480 240 320 16 0xA0\n"},
      {"display-direct-dma", "pocketpc-240x320",
       "libraries = coredll.dll aygshell.dll gxdma.dll\n"
       "memory.frame = 153600\nmemory.vram = 153600\n"
       "map.virtual.0x0A000000 = frame 0 153600\n"
       "gxinfo = 0x0A000000 480 240 320 16 0xA0\n"
       "gxdma = frame vram\npanel = vram 0 2 480\n"},
      {"display-direct-nodma", "pocketpc-240x320",
       "memory.frame = 153600\n"
       "map.virtual.0x0A000000 = frame 0 153600\n"
       "gxinfo = 0x0A000000 480 240 320 16 0xA0\npanel = frame 0 2 480\n"},
      {"display-vga", "pocketpc-480x640",
       "libraries = coredll.dll aygshell.dll gx.dll\n"
       "memory.frame = 614400\nmemory.gxframe = 153600\n"
       "map.virtual.0x0A000000 = frame 0 614400\n"
       "map.virtual.0x0B000000 = gxframe 0 153600\n"
       "rawframebuffer = 1 16 0x0A000000 2 960 480 640\n"
       "gx = 240 320 2 480 16 0xA0\ngx.frame = 0x0B000000\ngx.dram = no\n"
       "panel = frame 0 2 960\n"},
      // This model's raw frame is reported as 320 x 240 rows, but its LCD scans them turned:
      // the upright 240 x 320 panel's pixel (0, 0) is the first pixel of the last row.
      {"display-vga-model8", "smartphone-240x320",
       "oem_info = MotoQ Emulated\n"
       "memory.frame = 153600\n"
       "map.virtual.0x0A000000 = frame 0 153600\n"
       "rawframebuffer = 1 16 0x0A000000 2 640 320 240\npanel = frame 152960 -640 2\n"},
      // The LCD's DMA base is physical 0xC0050000: a depth word, 32 bytes of palette, then the
      // frame; the kernel maps it at 0xAC050000 and, uncached, at 0x8C050000.
      {"display-strongarm-h3800", "pocketpc-240x320",
       "oem_info = Compaq iPAQ H3800 Emulated\nprocessor_id = 0x6901B119\n"
       "libraries = coredll.dll aygshell.dll gx.dll\n"
       "memory.lcd = 4096\nmemory.lcdmem = 153632\n"
       "map.physical.0xB0100000 = lcd 0 4096\n"
       "map.physical.0xC0050000 = lcdmem 0 153632\n"
       "map.virtual.0xAC050000 = lcdmem 0 153632\n"
       "map.virtual.0x8C050000 = lcdmem 0 153632\n"
       "poke32.lcd.0 = 0x81\npoke32.lcd.16 = 0xC0050000\npoke32.lcd.32 = 304\npoke32.lcd.36 = 239\n"
       "register.lcd.20 = 0xC0071000\n"
       "poke16.lcdmem.0 = 0x2000\n"
       "gx = 240 320 -640 2 16 0xA0\ngx.frame = 0xAC0755A0\ngx.dram = no\n"
       "panel = lcdmem 152992 -640 2\n"},
      {"display-xscale", "pocketpc-240x320", GAPI_240X320("2 480", "0x0A000000", "0") XSCALE_LCD("1")},
      {"display-imageon", "pocketpc-240x320",
       GAPI_240X320("2 480", "0x0A000000", "0") XSCALE_LCD("0")
       "oem_info = Toshiba e740 Emulated\n"
       "libraries = coredll.dll aygshell.dll gx.dll CoreLinkLib.dll\n"
       "memory.chip = 0x100000\nmap.virtual.0x0C000000 = chip 0 0x100000\ncorelink = chip 0x0C000000\n"},
      {"display-mediaq", "pocketpc-240x320",
       "libraries = coredll.dll aygshell.dll gx.dll\n"
       "memory.frame = 153600 slow\n"
       "map.virtual.0x0A042000 = frame 0 153600\n"
       "gx = 240 320 2 480 16 0xA0\ngx.frame = 0x0A042000\ngx.dram = no\n"
       "counter_frequency = 1000\ncounter_readings = 100 100 101 121\n"
       "panel = frame 0 2 480\n"},
      {"display-gapi-upside-down", "pocketpc-240x320", GAPI_240X320("-2 -480", "0x0A0257FE", "153598")},
      {"display-gapi-turned-0", "pocketpc-240x320", GAPI_240X320("2 480", "0x0A000000", "0")},
      {"display-gapi-turned-1", "pocketpc-240x320", GAPI_240X320("640 -2", "0x0A00027E", "638")},
      {"display-gapi-turned-2", "pocketpc-240x320", GAPI_240X320("-2 -480", "0x0A0257FE", "153598")},
      {"display-gapi-turned-3", "pocketpc-240x320", GAPI_240X320("-640 2", "0x0A025580", "152960")},
  };
  return list;
}

#undef GAPI_240X320
#undef XSCALE_LCD

}  // namespace

std::string Profile::value(std::string_view key, std::string_view fallback) const {
  // The key is copied into a std::string for the lookup; a missing key returns a copy of fallback.
  auto found = values.find(std::string(key));
  return found == values.end() ? std::string(fallback) : found->second;
}

RECT Profile::work_area() const {
  // The height reserved at both the top and the bottom of a PocketPC screen: 26 below 480 pixels
  // wide, 52 from 480 up.
  int bar = screen_width >= 480 ? 52 : 26;
  if (platform_type == "SmartPhone") {
    static const std::map<int, int> bars = {{176, 20}, {240, 27}, {352, 40}, {480, 54}};
    auto found = bars.find(screen_width);
    // A smartphone width outside the table reserves nothing, so the work area is the whole screen.
    bar = found == bars.end() ? 0 : found->second;
  }
  // RECT is left, top, right, bottom; a 240 x 320 PocketPC gives {0, 26, 240, 294}.
  return {0, bar, screen_width, screen_height - bar};
}

std::string Profile::to_ini() const {
  std::ostringstream out;
  out << "# Bellwick emulated device profile\n";
  // preset is written first and falls back to name, so parse_profile can rebuild the profile from
  // the same base.
  out << "preset = " << value("preset", name) << "\n";
  out << "name = " << name << "\n";
  out << "platform = " << platform_type << "\n";
  out << "os_major = " << os_major << "\n";
  out << "os_minor = " << os_minor << "\n";
  out << "screen_width = " << screen_width << "\n";
  out << "screen_height = " << screen_height << "\n";
  out << "screen_bits = " << screen_bits << "\n";
  out << "screen_dpi = " << screen_dpi << "\n";
  out << "font = " << font << "\n";
  out << "oem_info = " << oem_info << "\n";
  out << "processor = " << processor << "\n";
  out << "code_page = " << code_page << "\n";
  out << "locale = " << locale << "\n";
  out << "time_zone = " << time_zone << "\n";
  out << "storage_cards = ";
  // Cards are joined with ", ", which the storage_cards branch of apply splits again.
  for (std::size_t i = 0; i < storage_cards.size(); ++i) out << (i ? ", " : "") << storage_cards[i];
  out << "\n";
  for (const auto& [csidl, folder] : special_folders) out << "folder." << csidl << " = " << folder << "\n";
  // These keys, and every folder.N key, are already written from the typed fields above, so the
  // loop below skips them.
  static const char* typed[] = {"preset", "name", "platform", "os_major", "os_minor", "screen_width",
                                "screen_height", "screen_bits", "screen_dpi", "font", "oem_info", "processor",
                                "code_page", "locale", "time_zone", "storage_cards"};
  // Every other key, display keys among them, is written from values in the map's sorted key
  // order.
  for (const auto& [key, text] : values) {
    bool is_typed = key.rfind("folder.", 0) == 0;
    for (const char* t : typed) is_typed = is_typed || key == t;
    if (!is_typed) out << key << " = " << text << "\n";
  }
  return out.str();
}

namespace {

// The four devices every other preset starts from.
const std::vector<Profile>& base_presets() {
  // The order matters: the first entry is what default_profile returns.
  static const std::vector<Profile> list = {
      make_preset("pocketpc-240x320", "PocketPC", 240, 320, 96, 4),
      make_preset("pocketpc-480x640", "PocketPC", 480, 640, 192, 4),
      make_preset("smartphone-176x220", "SmartPhone", 176, 220, 96, 4),
      make_preset("smartphone-240x320", "SmartPhone", 240, 320, 96, 5),
  };
  return list;
}

Profile display_preset(const DisplayPreset& d) {
  const std::vector<Profile>& bases = base_presets();
  // The base name is matched exactly, and every DisplayPreset entry names one of the four bases.
  Profile p = *std::find_if(bases.begin(), bases.end(), [&](const Profile& b) { return b.name == d.base; });
  p.name = d.name;
  std::istringstream lines{std::string(d.keys)};
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t equals = line.find('=');
    // A line without '=' is skipped, and both sides are trimmed before apply.
    if (equals != std::string::npos) apply(p, trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
  }
  return p;
}

}  // namespace

const std::vector<Profile>& presets() {
  // Built once on first use: the four bases, then each display preset in list order.
  static const std::vector<Profile> list = [] {
    std::vector<Profile> v = base_presets();
    for (const DisplayPreset& d : display_presets()) v.push_back(display_preset(d));
    return v;
  }();
  return list;
}

// Only the one asked for is made: every program's start reads its device's profile.
std::optional<Profile> preset(std::string_view name) {
  // Bases are searched before display presets, and only a matching display preset is built.
  for (const Profile& p : base_presets())
    if (p.name == name) return p;
  for (const DisplayPreset& d : display_presets())
    if (d.name == name) return display_preset(d);
  return std::nullopt;
}

// This is pocketpc-240x320, the first base.
const Profile& default_profile() { return base_presets().front(); }

std::optional<Profile> parse_profile(std::string_view ini, std::string* error) {
  std::vector<std::pair<std::string, std::string>> entries;
  // A file with no preset line builds on the default profile.
  std::string preset_name = default_profile().name;
  std::istringstream lines{std::string(ini)};
  std::string line;
  while (std::getline(lines, line)) {
    std::string text = trim(line);
    // Comments start with '#' or ';' only after leading blanks are trimmed.
    if (text.empty() || text[0] == '#' || text[0] == ';') continue;
    std::size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    std::string key = trim(text.substr(0, equals));
    std::string value = trim(text.substr(equals + 1));
    // When preset appears more than once, the last one wins.
    if (key == "preset") preset_name = value;
    entries.emplace_back(std::move(key), std::move(value));
  }
  // All lines are read before the base is chosen, so a preset line anywhere in the file is in
  // effect before every other key is applied.
  std::optional<Profile> base = preset(preset_name);
  if (!base) {
    // error is written only when the caller passed one.
    if (error) *error = "unknown profile '" + preset_name + "'";
    return std::nullopt;
  }
  Profile p = *base;
  // Recorded so that to_ini writes the base back even when the file named none.
  p.values["preset"] = preset_name;
  // Entries are applied in file order, so a later line overrides an earlier one with the same key.
  for (const auto& [key, value] : entries) apply(p, key, value);
  return p;
}

std::filesystem::path root() {
  {
    // The lock is held only for the override; the environment is read outside it.
    std::lock_guard lock(state_mutex);
    if (root_override) return *root_override;
  }
  // A set but empty variable counts as unset, both here and for XDG_DATA_HOME and HOME.
  if (const char* env = std::getenv("BELLWICK_DEVICE"); env && *env) return env;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    return std::filesystem::path(data) / "bellwick" / "device";
  const char* home = std::getenv("HOME");
  // /tmp is used when HOME is unset or empty.
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share" / "bellwick" / "device";
}

// Device paths are mapped below this folder, as init does for special folders and storage cards.
std::filesystem::path fs_root() { return root() / "fs"; }

std::filesystem::path state_dir() {
  std::filesystem::path dir = root() / "state";
  // Asked at each look at the device's shared state: the folder is made once per device.
  static std::mutex made_mutex;
  // The last state folder seen to exist; a different root makes the check run again.
  static std::string made;
  std::lock_guard lock(made_mutex);
  if (dir.native() == made) return dir;
  // Inside the device's folder only: a program whose device was removed while it still ran
  // (a test's device, gone with the test) must not make the folder again.
  std::error_code ignored;
  // create_directory makes only the last level, so a removed device root is not recreated; its
  // errors are ignored and the path is returned either way.
  std::filesystem::create_directory(dir, ignored);
  if (std::filesystem::is_directory(dir, ignored)) made = dir.native();
  return dir;
}

const Profile& profile() {
  // The generation is taken before the folder: a switch in between only causes a reload.
  unsigned now = root_generation.load();
  {
    // Every GetDC asks: the folder's path is only made when the profile must be read.
    std::lock_guard lock(state_mutex);
    // The fast path returns the cached profile without touching the file system.
    if (cached_profile && cached_generation == now) return *cached_profile;
  }
  std::filesystem::path file = root() / "profile.ini";  // root() takes state_mutex itself
  std::lock_guard lock(state_mutex);
  // Checked again under the lock, since another thread may have loaded the profile while root()
  // ran.
  if (!cached_profile || cached_generation != now) {
    std::unique_ptr<const Profile> loaded;
    std::ifstream in(file);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      if (auto parsed = parse_profile(text.str())) loaded = std::make_unique<const Profile>(std::move(*parsed));
    }
    // A missing, unreadable or unparsable file gives a copy of the default profile rather than an
    // error.
    if (!loaded) loaded = std::make_unique<const Profile>(default_profile());
    // Each load is added to kept_profiles, so references returned earlier stay valid.
    kept_profiles().push_back(std::move(loaded));
    cached_profile = kept_profiles().back().get();
    cached_generation = now;
  }
  return *cached_profile;
}

void reload_profile() {
  std::lock_guard lock(state_mutex);
  // The next profile() call reads the file again under the same root.
  cached_generation = 0;  // no generation is 0
}

bool init(const std::filesystem::path& where, std::string_view preset_name, std::string* error) {
  std::optional<Profile> p = preset(preset_name);
  if (!p) {
    if (error) *error = "unknown profile '" + std::string(preset_name) + "'";
    return false;
  }
  p->values["preset"] = p->name;
  std::error_code failure;
  // fs is made first, then state, the special folders and the storage cards; once failure is set,
  // each later step is skipped.
  std::filesystem::create_directories(where / "fs", failure);
  if (!failure) std::filesystem::create_directories(where / "state", failure);
  auto device_folder = [&](const std::string& device_path) {
    // Backslashes become slashes and leading slashes are dropped, so "\\Windows\\Start Menu"
    // becomes where/fs/Windows/Start Menu.
    std::string relative = device_path;
    for (char& c : relative)
      if (c == '\\') c = '/';
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    return where / "fs" / relative;
  };
  for (const auto& [csidl, folder] : p->special_folders)
    if (!failure) std::filesystem::create_directories(device_folder(folder), failure);
  for (const std::string& card : p->storage_cards)
    if (!failure) std::filesystem::create_directories(device_folder(card), failure);
  if (failure) {
    if (error) *error = "cannot create the device folder " + where.string() + ": " + failure.message();
    return false;
  }
  std::filesystem::path file = where / "profile.ini";
  std::filesystem::path temporary = where / "profile.ini.tmp";
  {
    // The profile is written to a side file and renamed over profile.ini, so a reader opens either
    // the old file or the whole new one.
    std::ofstream out(temporary, std::ios::trunc);
    out << p->to_ini();
    if (!out) {
      if (error) *error = "cannot write " + file.string();
      return false;
    }
  }
  // rename replaces an existing profile.ini.
  std::filesystem::rename(temporary, file, failure);
  if (failure) {
    if (error) *error = "cannot write " + file.string() + ": " + failure.message();
    return false;
  }
  // Raising the generation makes profile() in this process read the new file.
  root_generation.fetch_add(1);  // a profile that changed under a running process
  return true;
}

void set_root(std::optional<std::filesystem::path> where) {
  std::lock_guard lock(state_mutex);
  // Passing nullopt goes back to the root taken from the environment.
  root_override = std::move(where);
  // The generation changes even if the path is the same, so the cached profile is read again.
  root_generation.fetch_add(1);
}

// Callers can compare two readings to tell that the root or profile changed in between.
unsigned generation() { return root_generation.load(); }

}  // namespace platform::device
