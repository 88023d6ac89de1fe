// Serves the device folder, its profile and its presets to the rest of the stand-in.
// The display hardware (escape answers, LCD registers, frame memory, emulated libraries) is
// not described by the typed fields yet; such keys of profile.ini stay in `values`.
#include "platform/device/Device.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace platform::device {
namespace {

std::mutex state_mutex;
std::optional<std::filesystem::path> root_override;
std::atomic<unsigned> root_generation{1};
std::shared_ptr<const Profile> cached_profile;
unsigned cached_generation = 0;

std::string trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

// A whole decimal number no smaller than `minimum`.
bool parse_int(const std::string& text, int& out, int minimum = 0) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < minimum) return false;
  out = value;
  return true;
}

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
  p.oem_info = p.platform_type == "SmartPhone" ? "Bellwick Emulated Smartphone" : "Bellwick Emulated PocketPC";
  p.special_folders = standard_folders();
  if (p.platform_type == "PocketPC") p.storage_cards = {"Storage Card"};
  return p;
}

void apply(Profile& p, const std::string& key, const std::string& value) {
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
    p.storage_cards.clear();
    std::stringstream list(value);
    std::string item;
    while (std::getline(list, item, ',')) {
      item = trim(item);
      if (!item.empty()) p.storage_cards.push_back(item);
    }
  } else if (key.rfind("folder.", 0) == 0 && parse_int(key.substr(7), number)) {
    if (value.empty()) p.special_folders.erase(number);
    else p.special_folders[number] = value;
  }
}

}  // namespace

std::string Profile::value(std::string_view key, std::string_view fallback) const {
  auto found = values.find(std::string(key));
  return found == values.end() ? std::string(fallback) : found->second;
}

RECT Profile::work_area() const {
  int bar = screen_width >= 480 ? 52 : 26;
  if (platform_type == "SmartPhone") {
    static const std::map<int, int> bars = {{176, 20}, {240, 27}, {352, 40}, {480, 54}};
    auto found = bars.find(screen_width);
    bar = found == bars.end() ? 0 : found->second;
  }
  return {0, bar, screen_width, screen_height - bar};
}

std::string Profile::to_ini() const {
  std::ostringstream out;
  out << "# Bellwick emulated device profile\n";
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
  for (std::size_t i = 0; i < storage_cards.size(); ++i) out << (i ? ", " : "") << storage_cards[i];
  out << "\n";
  for (const auto& [csidl, folder] : special_folders) out << "folder." << csidl << " = " << folder << "\n";
  static const char* typed[] = {"preset", "name", "platform", "os_major", "os_minor", "screen_width",
                                "screen_height", "screen_bits", "screen_dpi", "font", "oem_info", "processor",
                                "code_page", "locale", "time_zone", "storage_cards"};
  for (const auto& [key, text] : values) {
    bool is_typed = key.rfind("folder.", 0) == 0;
    for (const char* t : typed) is_typed = is_typed || key == t;
    if (!is_typed) out << key << " = " << text << "\n";
  }
  return out.str();
}

const std::vector<Profile>& presets() {
  static const std::vector<Profile> list = [] {
    std::vector<Profile> v;
    v.push_back(make_preset("pocketpc-240x320", "PocketPC", 240, 320, 96, 4));
    v.push_back(make_preset("pocketpc-480x640", "PocketPC", 480, 640, 192, 4));
    v.push_back(make_preset("smartphone-176x220", "SmartPhone", 176, 220, 96, 4));
    v.push_back(make_preset("smartphone-240x320", "SmartPhone", 240, 320, 96, 5));
    return v;
  }();
  return list;
}

std::optional<Profile> preset(std::string_view name) {
  for (const Profile& p : presets())
    if (p.name == name) return p;
  return std::nullopt;
}

const Profile& default_profile() { return presets().front(); }

std::optional<Profile> parse_profile(std::string_view ini, std::string* error) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::string preset_name = default_profile().name;
  std::istringstream lines{std::string(ini)};
  std::string line;
  while (std::getline(lines, line)) {
    std::string text = trim(line);
    if (text.empty() || text[0] == '#' || text[0] == ';') continue;
    std::size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    std::string key = trim(text.substr(0, equals));
    std::string value = trim(text.substr(equals + 1));
    if (key == "preset") preset_name = value;
    entries.emplace_back(std::move(key), std::move(value));
  }
  std::optional<Profile> base = preset(preset_name);
  if (!base) {
    if (error) *error = "unknown profile '" + preset_name + "'";
    return std::nullopt;
  }
  Profile p = *base;
  p.values["preset"] = preset_name;
  for (const auto& [key, value] : entries) apply(p, key, value);
  return p;
}

std::filesystem::path root() {
  {
    std::lock_guard lock(state_mutex);
    if (root_override) return *root_override;
  }
  if (const char* env = std::getenv("BELLWICK_DEVICE"); env && *env) return env;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    return std::filesystem::path(data) / "bellwick" / "device";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share" / "bellwick" / "device";
}

std::filesystem::path fs_root() { return root() / "fs"; }

std::filesystem::path state_dir() {
  std::filesystem::path dir = root() / "state";
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

const Profile& profile() {
  // The generation is taken before the folder: a switch in between only causes a reload.
  unsigned now = root_generation.load();
  std::filesystem::path file = root() / "profile.ini";  // root() takes state_mutex itself
  std::lock_guard lock(state_mutex);
  if (!cached_profile || cached_generation != now) {
    std::shared_ptr<const Profile> loaded;
    std::ifstream in(file);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      if (auto parsed = parse_profile(text.str())) loaded = std::make_shared<const Profile>(std::move(*parsed));
    }
    if (!loaded) loaded = std::make_shared<const Profile>(default_profile());
    // Older profiles stay alive: callers hold references across a device switch in tests.
    static std::vector<std::shared_ptr<const Profile>> retired;
    if (cached_profile) retired.push_back(cached_profile);
    cached_profile = loaded;
    cached_generation = now;
  }
  return *cached_profile;
}

void reload_profile() {
  std::lock_guard lock(state_mutex);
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
  std::filesystem::create_directories(where / "fs", failure);
  if (!failure) std::filesystem::create_directories(where / "state", failure);
  auto device_folder = [&](const std::string& device_path) {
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
    std::ofstream out(temporary, std::ios::trunc);
    out << p->to_ini();
    if (!out) {
      if (error) *error = "cannot write " + file.string();
      return false;
    }
  }
  std::filesystem::rename(temporary, file, failure);
  if (failure) {
    if (error) *error = "cannot write " + file.string() + ": " + failure.message();
    return false;
  }
  root_generation.fetch_add(1);  // a profile that changed under a running process
  return true;
}

void set_root(std::optional<std::filesystem::path> where) {
  std::lock_guard lock(state_mutex);
  root_override = std::move(where);
  root_generation.fetch_add(1);
}

unsigned generation() { return root_generation.load(); }

}  // namespace platform::device
