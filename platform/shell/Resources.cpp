// Serves: LoadIconW, LoadBitmapW, LoadLibraryExW and FreeLibrary for the built-in resource
// library "tapres.dll"; the resource tables of Resources.h. Other names go to the emulated
// system libraries (device/) and then to the device's host libraries (kernel/).
// Resources are named by number only. Pictures decode through the GDI's picture readers
// (BMP, GIF, JPEG). Not supported: resources named by text, string and dialog resources,
// host libraries loaded as data only (ERROR_NOT_SUPPORTED).
#include "platform/shell/Resources.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/device/Device.h"
#include "platform/device/Libraries.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/kernel/HostLibraries.h"
#include "win32/kernel.h"
#include "win32/locale.h"

namespace platform::resources {
namespace {

// Larger pictures are no resource a phone program carries.
constexpr int max_picture_side = 4096;

// The object an HICON points to. LoadIconW returns the address of an Icon owned by State::icons,
// and the entry is erased when its module's table is registered again or unregistered.
struct Icon {
  gdi::Picture picture;
};

// Process-wide state behind one mutex. It holds the registered tables per module and the icons
// already decoded, keyed by (module, id). It also counts LoadLibraryExW calls for tapres.dll not
// yet matched by FreeLibrary, and that count decides whether its table is visible.
struct State {
  std::mutex mutex;
  std::map<HINSTANCE, Table> tables;
  std::map<std::pair<HINSTANCE, WORD>, std::unique_ptr<Icon>> icons;
  int tapres_loads = 0;
};

State& state() {
  // Allocated once and never deleted, so it is not destroyed at exit and calls made during static
  // destruction still find it.
  static auto* instance = new State;
  return *instance;
}

// Its address is the module handle of tapres.dll.
char tapres_marker;

// The address of an object of this process, compared but never dereferenced.
HINSTANCE tapres_module() { return reinterpret_cast<HINSTANCE>(&tapres_marker); }

const Table& tapres_table() {
  // Built once, on first use; C++ makes this static's initialisation thread-safe.
  static const Table table = [] {
    Table made;
    made.menu_bars[tapres_soft_keys] = {
        BarButton{tapres_left_command, u"", TBSTATE_ENABLED, TBSTYLE_BUTTON, I_IMAGENONE},
        BarButton{tapres_right_command, u"", TBSTATE_ENABLED, TBSTYLE_BUTTON, I_IMAGENONE}};
    return made;
  }();
  return table;
}

// The module's table, null (with the last error set) when the module has none. The caller
// holds the state's mutex.
const Table* table_locked(HINSTANCE module) {
  State& s = state();
  // The built-in table is served only while tapres.dll is loaded. Afterwards its handle falls
  // through to the map, where register_table never stores it, so the lookup fails with
  // ERROR_RESOURCE_DATA_NOT_FOUND.
  if (module && module == tapres_module() && s.tapres_loads > 0) return &tapres_table();
  auto found = s.tables.find(module);
  if (found != s.tables.end()) return &found->second;
  SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return nullptr;
}

std::optional<WORD> resource_id(LPCWSTR name) {
  // Only integer names (MAKEINTRESOURCE) pass. Null also passes IS_INTRESOURCE, so the second test
  // refuses id 0. MAKEINTRESOURCE(101) gives 101.
  if (!IS_INTRESOURCE(name) || !name) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return std::nullopt;
  }
  return static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
}

// Sets ERROR_RESOURCE_NAME_NOT_FOUND, unlike table_locked's ERROR_RESOURCE_DATA_NOT_FOUND, so a
// missing id can be told from a module with no table.
template <class Value>
const Value* find_resource(const std::map<WORD, Value>& resources, WORD id) {
  auto found = resources.find(id);
  if (found != resources.end()) return &found->second;
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

// Reads the whole file in 16 KiB chunks until ReadFile reports zero bytes. A file that cannot be
// opened, or any failed read, gives nullopt and drops what was read.
std::optional<std::vector<std::uint8_t>> read_device_file(const std::u16string& path) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  DWORD read = 0;
  bool ok = true;
  // ok is assigned first, so a failing read leaves the loop with ok false, while a successful read
  // of zero bytes marks the end of the file.
  while ((ok = ReadFile(file, chunk, sizeof chunk, &read, nullptr) != FALSE) && read > 0)
    bytes.insert(bytes.end(), chunk, chunk + read);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

std::optional<gdi::Picture> decode_bytes(const std::vector<std::uint8_t>& bytes) {
  // The decoder is picked from the bytes themselves. Any status other than Decoded, or no decoder
  // at all, gives nullopt.
  const gdi::PictureDecoder* decoder = gdi::decoder_for(bytes);
  gdi::Picture picture;
  if (decoder &&
      decoder->decode(bytes, {max_picture_side, max_picture_side, CLR_INVALID}, picture) == gdi::DecodeStatus::Decoded)
    return picture;
  return std::nullopt;
}

std::optional<gdi::Picture> decode(const Image& image) {
  std::optional<gdi::Picture> picture;
  if (const auto* pixels = std::get_if<Pixels>(&image)) {
    // Raw pixels need a positive size within max_picture_side and exactly width*height words,
    // multiplied as size_t. For example, 3x2 needs 6 words.
    if (pixels->width > 0 && pixels->height > 0 && pixels->width <= max_picture_side &&
        pixels->height <= max_picture_side &&
        pixels->argb.size() == static_cast<std::size_t>(pixels->width) * static_cast<std::size_t>(pixels->height)) {
      picture = gdi::Picture{pixels->width, pixels->height, {}};
      picture->pixels.reserve(pixels->argb.size());
      // Masking keeps the low 24 bits, dropping alpha: 0x80FF0000 becomes 0x00FF0000.
      for (std::uint32_t word : pixels->argb) picture->pixels.push_back(word & 0xFFFFFF);
    }
  } else if (const auto* file = std::get_if<PictureBytes>(&image)) {
    picture = decode_bytes(file->bytes);
  } else if (auto bytes = read_device_file(std::get<DeviceFile>(image).path)) {
    picture = decode_bytes(*bytes);
  }
  // Every failure, including an unreadable device file, ends with ERROR_RESOURCE_DATA_NOT_FOUND.
  if (!picture) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return picture;
}

// The file name of a library path without its folder, lower case, with ".dll" when it has
// no extension.
std::u16string library_name(LPCWSTR path) {
  // "\\Windows\\TapRes" gives "tapres.dll" and "TAPRES.DLL" stays "tapres.dll". Any dot after the
  // folder counts as an extension.
  std::u16string name(path);
  std::size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
  if (name.find(u'.') == std::u16string::npos) name += u".dll";
  return name;
}

}  // namespace

bool register_table(HINSTANCE module, Table table) {
  if (!module || module == tapres_module()) return false;
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.tables[module] = std::move(table);
  // Drops the module's cached icons so that LoadIconW decodes the new images; this destroys the
  // Icon objects behind the module's earlier handles.
  std::erase_if(s.icons, [&](const auto& entry) { return entry.first.first == module; });
  return true;
}

// Unknown modules are a no-op. The tapres.dll handle is never in tables, so unregistering it
// changes nothing.
void unregister_table(HINSTANCE module) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.tables.erase(module);
  std::erase_if(s.icons, [&](const auto& entry) { return entry.first.first == module; });
}

std::optional<std::vector<BarButton>> menu_bar_template(HINSTANCE module, LPCWSTR name) {
  std::optional<WORD> id = resource_id(name);
  if (!id) return std::nullopt;
  State& s = state();
  std::lock_guard lock(s.mutex);
  const Table* table = table_locked(module);
  if (!table) return std::nullopt;
  const std::vector<BarButton>* buttons = find_resource(table->menu_bars, *id);
  if (!buttons) return std::nullopt;
  // Returned as a copy, so the caller keeps no reference into the table once the lock is released.
  return *buttons;
}

std::optional<gdi::Picture> bitmap_picture(HINSTANCE module, LPCWSTR name) {
  std::optional<WORD> id = resource_id(name);
  if (!id) return std::nullopt;
  Image image;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const Table* table = table_locked(module);
    if (!table) return std::nullopt;
    const Image* found = find_resource(table->bitmaps, *id);
    if (!found) return std::nullopt;
    // The image is copied under the lock, so the table may change while it decodes.
    image = *found;
  }
  // Decoded without the lock: a device file is read meanwhile.
  return decode(image);
}

}  // namespace platform::resources

using namespace platform::resources;

// Repeated loads of the same (module, id) return the same handle from the cache.
HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  std::optional<WORD> id = resource_id(name);
  if (!id) return nullptr;
  Image image;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto loaded = s.icons.find({module, *id});
    if (loaded != s.icons.end()) return reinterpret_cast<HICON>(loaded->second.get());
    const Table* table = table_locked(module);
    if (!table) return nullptr;
    const Image* found = find_resource(table->icons, *id);
    if (!found) return nullptr;
    image = *found;
  }
  std::optional<platform::gdi::Picture> picture = decode(image);
  if (!picture) return nullptr;
  State& s = state();
  std::lock_guard lock(s.mutex);
  // If two threads decode the same icon at once, the first to insert wins, and the second discards
  // its picture and returns the same handle.
  if (!table_locked(module)) return nullptr;  // unregistered meanwhile
  auto& icon = s.icons[{module, *id}];
  if (!icon) icon = std::make_unique<Icon>(Icon{std::move(*picture)});
  return reinterpret_cast<HICON>(icon.get());
}

// Each pixel is converted with from_rgb into the screen's format. Pixels are row-major, so (3, 2)
// in a picture 10 wide is index 23.
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
  std::optional<platform::gdi::Picture> picture = bitmap_picture(module, name);
  if (!picture) return nullptr;
  // A device-dependent bitmap, as the device loads one: the screen's format, rows of 2 bytes.
  platform::gdi::PixelFormat format = platform::gdi::device_format(platform::device::profile().screen_bits);
  std::shared_ptr<platform::gdi::Surface> surface =
      platform::gdi::Surface::create({picture->width, picture->height, format, false, 2});
  if (!surface) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  for (int y = 0; y < picture->height; ++y)
    for (int x = 0; x < picture->width; ++x)
      surface->set_pixel(x, y, surface->from_rgb(picture->pixels[static_cast<std::size_t>(y) * picture->width + x]));
  return platform::gdi::add_bitmap(std::move(surface), false);
}

// A null or empty name is refused, emulated libraries are tried first, and every other name except
// tapres.dll goes to the host with its data-file flag. Each load of tapres.dll returns the same
// handle and raises the count.
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE, DWORD flags) {
  if (!fileName || !fileName[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (HMODULE emulated = platform::device::load_emulated_library(fileName)) return emulated;
  if (library_name(fileName) != u"tapres.dll")
    return platform::kernel::load_host_library(fileName, (flags & LOAD_LIBRARY_AS_DATAFILE) != 0);
  State& s = state();
  std::lock_guard lock(s.mutex);
  ++s.tapres_loads;
  return tapres_module();
}

// Emulated and host libraries are tried first. Each free of tapres.dll undoes one load, and its
// table stays visible until the count reaches zero. A handle that is not loaded gives
// ERROR_INVALID_HANDLE.
BOOL FreeLibrary(HMODULE module) {
  if (platform::device::free_emulated_library(module) || platform::kernel::free_host_library(module)) return TRUE;
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (module != tapres_module() || s.tapres_loads == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --s.tapres_loads;
  return TRUE;
}
