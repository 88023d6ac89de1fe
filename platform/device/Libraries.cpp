// Serves: LoadLibraryW, GetProcAddressW and the emulated system libraries behind them (see
// Libraries.h for the profile keys); GetProcAddressW of a host library goes to kernel/.
// Their state starts over with the emulated machine. Exports of the graphics chip's library
// that no driver relies on answer TRUE and do nothing.
#include "platform/device/Libraries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/device/Device.h"
#include "platform/device/Hardware.h"
#include "platform/device/HardwareTestHooks.h"
#include "platform/device/Panel.h"
#include "platform/kernel/HostLibraries.h"
#include "platform/kernel/Utf.h"
#include "win32/display.h"
#include "win32/menubar.h"
#include "win32/resources.h"

namespace platform::device {
namespace {

// The numeric value of each enumerator indexes library_names, markers and the per-library arrays
// in State, so all of them must keep this order; library_count is the array size.
enum Library { Coredll, Aygshell, Gx, Gxdma, CoreLink, library_count };
// Compared case-insensitively with the file names a driver loads and with the profile's libraries
// list.
constexpr std::array<const char*, library_count> library_names = {"coredll.dll", "aygshell.dll", "gx.dll", "gxdma.dll",
                                                                  "CoreLinkLib.dll"};
// Their addresses are the module handles.
char markers[library_count];

// Everything the emulated libraries remember between calls. It is rebuilt empty whenever
// hardware_epoch changes, so counts, call logs, open displays, surfaces and the overlay never
// outlive the machine they were made on.
struct State {
  // The hardware_epoch this state belongs to; state() compares it on every access.
  std::uint64_t epoch = 0;
  std::array<LibraryCounts, library_count> counts{};
  // One log per library, oldest first, in the "Name(argument, ...)" form built by log and
  // chip_call.
  std::array<std::vector<std::string>, library_count> calls;
  bool all_keys = false;
  std::map<HWND, DWORD> full_screen;
  // Set by GXOpenDisplay and cleared by GXCloseDisplay; a second open while set fails.
  bool gx_open = false;
  // Set by GXSetViewport and reset by each successful GXOpenDisplay; used by GXEndDraw to choose
  // which rows reach the panel.
  DWORD viewport_top = 0;
  DWORD viewport_rows = 0;  // 0: the whole frame
  // Positions in the gxdma.ready and corelink.wait scripts; next_answer advances them by one per
  // call.
  std::size_t dma_ready_reads = 0;
  std::size_t wait_reads = 0;
  // A bump allocator: surfaces are carved upward from here on 64-byte boundaries, and space only
  // comes back once every surface is destroyed.
  std::uint32_t next_surface = 0;                                     // offset of the next surface in chip memory
  std::map<DWORD, std::pair<std::uint32_t, std::uint32_t>> surfaces;  // handle -> offset, size
  // Surface handles start at 1 and are never reused within one epoch.
  DWORD next_handle = 1;
  // Present only between a successful AllocOverlay and ReleaseOverlay.
  std::optional<ChipOverlay> overlay;
  bool transfer_open = false;
};

// Guards State; every export takes it before calling state(), and the public readers below do too.
std::mutex state_mutex;

// The library state, started over when the machine was. Called with state_mutex held.
State& state() {
  // One instance for the process; it is never replaced, only reassigned, so references taken under
  // the lock stay valid.
  static State s;
  std::uint64_t epoch = hardware_epoch();
  if (s.epoch != epoch) {
    // Reassigning a fresh State drops all logs and counters; the epoch is stored afterwards so the
    // next call sees a match.
    s = State{};
    s.epoch = epoch;
  }
  return s;
}

// Splits on whitespace; runs of spaces give no empty words, and an empty text gives an empty list.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> list;
  std::string word;
  while (in >> word) list.push_back(word);
  return list;
}

// ASCII only; any byte outside 'A'..'Z' is left as it is.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A library can be loaded only if the profile's libraries key names it, compared without regard to
// case; the second argument of value is the list used as the fallback.
bool listed(const Profile& p, Library library) {
  for (const std::string& name : words(p.value("libraries", "coredll.dll aygshell.dll")))
    if (lower(name) == lower(library_names[library])) return true;
  return false;
}

// The omit key holds export names without the AtiCore_ prefix, compared with exact case.
bool omitted(const Profile& p, std::string_view plain) {
  for (const std::string& name : words(p.value("omit")))
    if (name == plain) return true;
  return false;
}

// Decimal, or hexadecimal after 0x (a leading 0 is not octal).
std::int64_t number(const std::string& text, std::int64_t fallback = 0) {
  // The sign is taken off first so that "-0x10" reaches the hex branch and gives -16.
  bool negative = !text.empty() && text[0] == '-';
  std::string digits = text.substr(negative ? 1 : 0);
  // Base 16 needs at least one digit after the prefix: "0x1F" gives 31, while "0x" alone stays
  // base 10, stoll stops after "0" and the unused "x" makes it the fallback; "010" is ten.
  int base = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') ? 16 : 10;
  if (base == 16) digits.erase(0, 2);
  try {
    std::size_t used = 0;
    long long value = std::stoll(digits, &used, base);
    // The whole word must be digits: "12abc" leaves characters unused, and a second sign such as
    // "--5", "-+5" or "0x-5" is rejected here even though stoll would accept it.
    if (used != digits.size() || digits.empty() || digits[0] == '-' || digits[0] == '+') return fallback;
    return negative ? -value : value;
  } catch (const std::exception&) {
    return fallback;
  }
}

// Each word becomes a number on its own, so a malformed word yields 0 in its place instead of
// shortening the list.
std::vector<std::int64_t> numbers(const std::string& text) {
  std::vector<std::int64_t> list;
  for (const std::string& word : words(text)) list.push_back(number(word));
  return list;
}

// The next answer of a script such as "0 0 1"; `fallback` when the script is empty.
std::int64_t next_answer(const std::string& script, std::size_t& reads, std::int64_t fallback) {
  // The script is parsed again on every call, so a profile change takes effect at the current
  // position. With "0 0 1", reads 0, 1, 2, 3 answer 0, 0, 1, 1, because the last answer repeats.
  std::vector<std::int64_t> answers = numbers(script);
  if (answers.empty()) return fallback;
  std::int64_t answer = answers[std::min(reads, answers.size() - 1)];
  // Counted only when the script had an answer; an empty script leaves the position unmoved.
  ++reads;
  return answer;
}

// Formats a call as "Name(a, b)" with every argument converted to long long, so pointers must be
// cast to an integer first, as the HWND callers do.
template <typename... Arguments>
void log(State& s, Library library, const char* name, Arguments... arguments) {
  std::ostringstream text;
  text << name << "(";
  // Unused when a call has no arguments, which would otherwise trigger a warning.
  [[maybe_unused]] const char* separator = "";
  ((text << separator << static_cast<long long>(arguments), separator = ", "), ...);
  text << ")";
  s.calls[library].push_back(text.str());
}

// Returns the state before the change, so a driver can restore it later; any nonzero argument
// counts as TRUE.
BOOL all_keys_export(BOOL all) {
  std::lock_guard lock(state_mutex);
  State& s = state();
  log(s, Coredll, "AllKeys", all);
  BOOL previous = s.all_keys ? TRUE : FALSE;
  s.all_keys = all != FALSE;
  return previous;
}

// Only the logging is done under the lock, which is released before forwarding to SetKMode.
BOOL set_kmode_export(BOOL kernel) {
  {
    std::lock_guard lock(state_mutex);
    log(state(), Coredll, "SetKMode", kernel);
  }
  return SetKMode(kernel);
}

// Only the flags are logged; the call itself goes to the platform's ChangeDisplaySettingsEx
// unchanged.
LONG change_display_settings_export(LPCWSTR device, DEVMODEW* mode, HWND window, DWORD flags, LPVOID parameter) {
  {
    std::lock_guard lock(state_mutex);
    log(state(), Coredll, "ChangeDisplaySettingsEx", flags);
  }
  return ChangeDisplaySettingsEx(device, mode, window, flags, parameter);
}

// Remembers the last flags given for each window for full_screen_state, then forwards them; TRUE
// is returned whatever SHFullScreen does.
BOOL full_screen_export(HWND window, DWORD flags) {
  {
    std::lock_guard lock(state_mutex);
    State& s = state();
    log(s, Aygshell, "SHFullScreen", reinterpret_cast<std::intptr_t>(window), flags);
    s.full_screen[window] = flags;
  }
  SHFullScreen(window, flags);
  return TRUE;
}

// What the gx, gx.frame and gx.dram profile keys describe, read again on each call that needs it.
struct GxSettings {
  GXDisplayProperties properties{};
  std::uint32_t frame = 0;
  bool dram = false;
};

GxSettings gx_settings(const Profile& p) {
  GxSettings g;
  // The gx key lists width, height, x pitch, y pitch, bits per pixel and format, in the order of
  // GXDisplayProperties; missing values are padded with 0.
  std::vector<std::int64_t> n = numbers(p.value("gx"));
  n.resize(6, 0);
  g.properties = {static_cast<DWORD>(n[0]), static_cast<DWORD>(n[1]), static_cast<LONG>(n[2]),
                  static_cast<LONG>(n[3]),  static_cast<LONG>(n[4]),  static_cast<DWORD>(n[5])};
  g.frame = static_cast<std::uint32_t>(number(p.value("gx.frame")));
  // Only the exact value "yes" turns DRAM on; "absent" is handled by GetProcAddressW, which hides
  // the export.
  g.dram = p.value("gx.dram") == "yes";
  return g;
}

// Fails when the profile says gx.open = fails or the display is already open; the call is logged
// either way.
int gx_open_display(HWND window, DWORD flags) {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  State& s = state();
  log(s, Gx, "GXOpenDisplay", reinterpret_cast<std::intptr_t>(window), flags);
  if (p.value("gx.open") == "fails" || s.gx_open) return 0;
  s.gx_open = true;
  // Each new open starts with the whole frame as the viewport.
  s.viewport_top = s.viewport_rows = 0;
  return 1;
}

int gx_close_display() {
  std::lock_guard lock(state_mutex);
  State& s = state();
  log(s, Gx, "GXCloseDisplay");
  bool was_open = s.gx_open;
  s.gx_open = false;
  return was_open ? 1 : 0;
}

// Returns the gx.frame device address itself as the pointer value, or null while the display is
// closed or gx.begin = fails.
void* gx_begin_draw() {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  State& s = state();
  log(s, Gx, "GXBeginDraw");
  if (!s.gx_open || p.value("gx.begin") == "fails") return nullptr;
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(gx_settings(p).frame));
}

// With a frame in ordinary memory, the viewport's rows of it reach the panel's memory. A row
// is the frame's longer step (the memory row whatever the layout's turn).
int gx_end_draw() {
  // The profile is fetched before the lock is taken.
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  State& s = state();
  log(s, Gx, "GXEndDraw");
  if (!s.gx_open) return 0;
  GxSettings g = gx_settings(p);
  std::string panel_name = p.value("gx.panel");
  // A frame in video memory, or no gx.panel object, needs no copy; the call still succeeds.
  if (!g.dram || panel_name.empty()) return 1;
  // The frame's memory: the mapping that holds its pixel (0, 0).
  auto mapping = p.display.virtual_map.upper_bound(g.frame);
  // upper_bound finds the first mapping starting above the frame, and stepping back gives the last
  // one starting at or below it. With no such mapping there is nothing to copy.
  if (mapping == p.display.virtual_map.begin()) return 1;
  --mapping;
  std::uint32_t frame_size = 0, panel_size = 0;
  std::uint8_t* frame = memory_object(mapping->second.object, &frame_size);
  std::uint8_t* panel = memory_object(panel_name, &panel_size);
  if (!frame || !panel) return 1;
  // With an x pitch of 2 and a y pitch of 480, a row is 480 bytes, also for a rotated layout with
  // the pitches swapped.
  std::uint64_t row =
      static_cast<std::uint64_t>(std::max(std::abs(g.properties.cbxPitch), std::abs(g.properties.cbyPitch)));
  // Offsets are counted from the mapping's start in its object, and the same offset is used in the
  // panel object. With viewport top 10 and 20 rows of 480 bytes, the copy covers 4800 to 14400
  // past that start.
  std::uint64_t begin = mapping->second.offset + row * s.viewport_top;
  std::uint64_t end = s.viewport_rows ? begin + row * s.viewport_rows
                                      : static_cast<std::uint64_t>(mapping->second.offset) + mapping->second.length;
  // Clipped to the mapping's end and to both objects' sizes, so a viewport beyond the frame copies
  // less or nothing.
  end = std::min<std::uint64_t>(
      {end, static_cast<std::uint64_t>(mapping->second.offset) + mapping->second.length, frame_size, panel_size});
  // Goes through write_block so the panel counts as touched and slow-memory writes are counted.
  if (begin < end) write_block(panel + begin, frame + begin, static_cast<std::size_t>(end - begin));
  // The panel is told of a new frame even when the clipped range came out empty.
  frame_presented();
  return 1;
}

// For exports that only need logging and always report success.
int gx_plain(Library library, const char* name) {
  std::lock_guard lock(state_mutex);
  log(state(), library, name);
  return 1;
}

int gx_open_input() { return gx_plain(Gx, "GXOpenInput"); }
int gx_close_input() { return gx_plain(Gx, "GXCloseInput"); }
int gx_suspend() { return gx_plain(Gx, "GXSuspend"); }
int gx_resume() { return gx_plain(Gx, "GXResume"); }

// 1 when gx.dram is "yes", else 0.
int gx_is_dram() {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  log(state(), Gx, "GXIsDisplayDRAMBuffer");
  return gx_settings(p).dram ? 1 : 0;
}

GXDisplayProperties gx_properties() {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  log(state(), Gx, "GXGetDisplayProperties");
  return gx_settings(p).properties;
}

// Logs the options and always returns an empty key list.
GXKeyList gx_default_keys(int options) {
  std::lock_guard lock(state_mutex);
  log(state(), Gx, "GXGetDefaultKeys", options);
  return GXKeyList{};
}

// Both reserved arguments are logged and ignored; rows = 0 means the whole frame.
int gx_set_viewport(DWORD top, DWORD rows, DWORD reserved1, DWORD reserved2) {
  std::lock_guard lock(state_mutex);
  State& s = state();
  log(s, Gx, "GXSetViewport", top, rows, reserved1, reserved2);
  s.viewport_top = top;
  s.viewport_rows = rows;
  return 1;
}

// Answers from the gxdma.ready script, e.g. "0 0 1" is busy twice and then ready for good; with no
// script it is always ready.
BOOL dma_ready() {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  State& s = state();
  log(s, Gxdma, "IsDMAReady");
  return next_answer(p.value("gxdma.ready"), s.dma_ready_reads, 1) ? TRUE : FALSE;
}

// Copies a rectangle of the frame between the two memories, clipped to the frame.
BOOL dma_copy(const char* name, bool to_vram, DWORD x, DWORD y, DWORD width, DWORD height) {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  log(state(), Gxdma, name, x, y, width, height);
  std::vector<std::string> objects = words(p.value("gxdma"));
  // Without exactly two names, or with either object missing from the device, the copy fails.
  if (objects.size() != 2) return FALSE;
  std::uint32_t dram_size = 0, vram_size = 0;
  std::uint8_t* dram = memory_object(objects[0], &dram_size);
  std::uint8_t* vram = memory_object(objects[1], &vram_size);
  if (!dram || !vram) return FALSE;
  // The frame is gxinfo's size and stride when the profile gives one, else the screen size with
  // two bytes per pixel.
  std::uint64_t frame_width = p.display.gxinfo ? p.display.gxinfo->width : static_cast<std::uint64_t>(p.screen_width);
  std::uint64_t frame_height =
      p.display.gxinfo ? p.display.gxinfo->height : static_cast<std::uint64_t>(p.screen_height);
  std::uint64_t pitch = p.display.gxinfo ? p.display.gxinfo->stride : frame_width * 2;
  // Clips to the frame: with width 240, x = 230 and a width of 20, right becomes 240 and each row
  // is 20 bytes. With x at or past the frame's width, no row is copied and the call still
  // succeeds.
  std::uint64_t right = std::min<std::uint64_t>(static_cast<std::uint64_t>(x) + width, frame_width);
  std::uint64_t bottom = std::min<std::uint64_t>(static_cast<std::uint64_t>(y) + height, frame_height);
  for (std::uint64_t row = y; row < bottom && x < right; ++row) {
    std::uint64_t begin = row * pitch + x * 2;
    std::uint64_t bytes = (right - x) * 2;
    // The first row that would run past the smaller object ends the copy; earlier rows stay
    // copied.
    if (begin + bytes > std::min(dram_size, vram_size)) break;
    // Copies into VRAM go through write_block, so they are counted; copies back into DRAM use
    // memcpy and are not.
    if (to_vram)
      write_block(vram + begin, dram + begin, bytes);
    else
      std::memcpy(dram + begin, vram + begin, bytes);
  }
  if (to_vram) frame_presented();
  return TRUE;
}

BOOL dma_to_vram(DWORD x, DWORD y, DWORD width, DWORD height) {
  return dma_copy("DmaDRAMtoVRAM", true, x, y, width, height);
}
BOOL dma_to_dram(DWORD x, DWORD y, DWORD width, DWORD height) {
  return dma_copy("DmaVRAMtoDRAM", false, x, y, width, height);
}

// Every chip call starts here: it logs and raises the fault the profile injects.
State& chip_call(const Profile& p, const char* name, std::initializer_list<long long> arguments) {
  // The caller must hold state_mutex. The call is logged before any fault is raised, so the log
  // shows the faulting call.
  State& s = state();
  std::ostringstream text;
  text << name << "(";
  const char* separator = "";
  for (long long argument : arguments) {
    text << separator << argument;
    separator = ", ";
  }
  text << ")";
  s.calls[CoreLink].push_back(text.str());
  std::string fault = p.value("corelink.fault");
  // corelink.fault may name the export with or without its AtiCore_ prefix. The exception leaves
  // through the caller's lock_guard, which releases the lock during unwinding.
  if (!fault.empty() && (fault == name || "AtiCore_" + fault == name))
    throw ProcessorFault(0, std::string("fault in ") + name);
  return s;
}

BOOL chip_attach() {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  chip_call(p, "AtiCore_ProcessAttach", {});
  return TRUE;
}

BOOL chip_detach() {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  chip_call(p, "AtiCore_ProcessDetach", {});
  return TRUE;
}

// The corelink key's first word names the chip's memory object, which bounds every surface.
BOOL chip_allocate_surface(DWORD* surface, DWORD* offset, DWORD size, DWORD flags) {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  State& s = chip_call(p, "AtiCore_AllocateSurface", {size, flags});
  std::vector<std::string> chip = words(p.value("corelink"));
  std::uint32_t chip_size = 0;
  // Missing output pointers are checked after logging, so a bad call still appears in the log.
  if (chip.empty() || !memory_object(chip[0], &chip_size) || !surface || !offset) return FALSE;
  // Rounds up to 64 bytes: with next_surface 100 the surface starts at 128, and a size of 50
  // leaves next_surface at 178.
  std::uint64_t start = (static_cast<std::uint64_t>(s.next_surface) + 63) / 64 * 64;
  // Fails without using a handle or moving next_surface.
  if (start + size > chip_size) return FALSE;
  *surface = s.next_handle++;
  *offset = static_cast<DWORD>(start);
  s.surfaces[*surface] = {static_cast<std::uint32_t>(start), size};
  s.next_surface = static_cast<std::uint32_t>(start + size);
  return TRUE;
}

BOOL chip_destroy_surface(DWORD surface) {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  State& s = chip_call(p, "AtiCore_DestroySurface", {surface});
  // An unknown or already destroyed handle fails.
  if (!s.surfaces.erase(surface)) return FALSE;
  // With no surface left the chip's memory is free again from its start.
  if (s.surfaces.empty()) s.next_surface = 0;
  return TRUE;
}

// Every overlay call checks its handle against this value.
constexpr DWORD overlay_handle = 1;  // the chip has one overlay

BOOL chip_alloc_overlay(DWORD* overlay) {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  State& s = chip_call(p, "AtiCore_AllocOverlay", {});
  // A second allocation fails while one overlay is held.
  if (!overlay || s.overlay) return FALSE;
  s.overlay = ChipOverlay{};
  *overlay = overlay_handle;
  return TRUE;
}

BOOL chip_setup_overlay(DWORD overlay, const DWORD* description) {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  // The description is read only when non-null, so logging is done before the null check below.
  State& s = chip_call(
      p, "AtiCore_SetupOverlay",
      {overlay, description ? description[0] : 0, description ? description[2] : 0, description ? description[3] : 0});
  if (overlay != overlay_handle || !s.overlay || !description) return FALSE;
  // Word 0 is the overlay's offset; only the low 16 bits of words 2 and 3 count as width and
  // height, and word 1 is not read.
  s.overlay->offset = description[0];
  s.overlay->width = description[2] & 0xFFFF;
  s.overlay->height = description[3] & 0xFFFF;
  return TRUE;
}

BOOL chip_overlay_pos(DWORD overlay, DWORD x, DWORD y) {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  State& s = chip_call(p, "AtiCore_SetOverlayPos", {overlay, x, y});
  if (overlay != overlay_handle || !s.overlay) return FALSE;
  s.overlay->x = x;
  s.overlay->y = y;
  return TRUE;
}

BOOL chip_overlay_on_off(DWORD overlay, BOOL on) {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  State& s = chip_call(p, "AtiCore_SetOverlayOnOff", {overlay, on});
  if (overlay != overlay_handle || !s.overlay) return FALSE;
  s.overlay->on = on != FALSE;
  // Any change of visibility, on or off, is presented to the panel.
  frame_presented();
  return TRUE;
}

BOOL chip_release_overlay(DWORD overlay) {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  State& s = chip_call(p, "AtiCore_ReleaseOverlay", {overlay});
  if (overlay != overlay_handle || !s.overlay) return FALSE;
  s.overlay.reset();
  return TRUE;
}

BOOL chip_wait_complete(DWORD milliseconds) {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  State& s = chip_call(p, "AtiCore_WaitComplete", {milliseconds});
  // Answers from the corelink.wait script in the manner of IsDMAReady; with no script it always
  // reports completion.
  return next_answer(p.value("corelink.wait"), s.wait_reads, 1) ? TRUE : FALSE;
}

BOOL chip_setup_transfer(DWORD offset, void** address) {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  State& s = chip_call(p, "AtiCore_SetupMemoryTransfer", {offset});
  // Here corelink needs two words: the object's name and the device address where its memory
  // begins.
  std::vector<std::string> chip = words(p.value("corelink"));
  std::uint32_t chip_size = 0;
  if (!address || chip.size() != 2 || p.value("corelink.transfer") == "fails" || !memory_object(chip[0], &chip_size) ||
      offset >= chip_size)
    return FALSE;
  *address = reinterpret_cast<void*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(number(chip[1]) + offset)));
  s.transfer_open = true;
  return TRUE;
}

BOOL chip_terminate_transfer() {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  State& s = chip_call(p, "AtiCore_TerminateMemoryTransfer", {});
  // Only the first terminate after a setup returns TRUE and presents the frame; the rest return
  // FALSE.
  bool was_open = s.transfer_open;
  s.transfer_open = false;
  if (was_open) frame_presented();
  return was_open ? TRUE : FALSE;
}

// Exports that log, may fault through corelink.fault, and return TRUE; a stub's position here is
// its template index.
constexpr std::array<const char*, 16> chip_stub_names = {"AtiCore_SetupGraphicWindow",
                                                         "AtiCore_GetFrontBufferPitchOffset",
                                                         "AtiCore_ProcessAttachMinimal",
                                                         "AtiCore_ProcessDetachMinimal",
                                                         "AtiCore_SetupOverlayExtended",
                                                         "AtiCore_BitBlt",
                                                         "AtiCore_BitBltFilpRotate",
                                                         "AtiCore_DrawPixel",
                                                         "AtiCore_ReadMem",
                                                         "AtiCore_ReadReg",
                                                         "AtiCore_SetFrontBuffer",
                                                         "AtiCore_SetSrcPitchOffset",
                                                         "AtiCore_SetDstPitchOffset",
                                                         "AtiCore_SetRopOperation",
                                                         "AtiCore_SetSrcType",
                                                         "AtiCore_SetDstType"};

// One function per name, so each export has its own address and logs its own name.
template <std::size_t index>
BOOL chip_stub() {
  const Profile& p = profile();
  std::lock_guard lock(state_mutex);
  chip_call(p, chip_stub_names[index], {});
  return TRUE;
}

// One entry of the lookup table GetProcAddressW searches by library and UTF-16 name.
struct Export {
  Library library;
  std::u16string name;
  std::string plain;  // for the profile's omit list
  FARPROC function;
};

// Through void (*)(), the pointer type every function pointer converts to without complaint.
template <typename Function>
FARPROC as_proc(Function function) {
  // A direct cast between unrelated function pointer types draws warnings, while a cast through
  // void (*)() does not.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// Skipping 8 characters removes the "AtiCore_" prefix, so "AtiCore_BitBlt" is omitted as "BitBlt".
template <std::size_t... index>
void add_chip_stubs(std::vector<Export>& list, std::index_sequence<index...>) {
  (list.push_back({CoreLink, platform::utf8_to_utf16(chip_stub_names[index]), std::string(chip_stub_names[index] + 8),
                   as_proc(&chip_stub<index>)}),
   ...);
}

const std::vector<Export>& exports() {
  // Built once on first use; static local initialization in C++ is thread-safe, so concurrent
  // first lookups see one table.
  static const std::vector<Export> list = [] {
    std::vector<Export> v = {
        {Coredll, u"AllKeys", "AllKeys", as_proc(&all_keys_export)},
        {Coredll, u"SetKMode", "SetKMode", as_proc(&set_kmode_export)},
        {Coredll, u"ChangeDisplaySettingsEx", "ChangeDisplaySettingsEx", as_proc(&change_display_settings_export)},
        {Aygshell, u"SHFullScreen", "SHFullScreen", as_proc(&full_screen_export)},
        {Gx, gx_export::OpenDisplay, "GXOpenDisplay", as_proc(&gx_open_display)},
        {Gx, gx_export::CloseDisplay, "GXCloseDisplay", as_proc(&gx_close_display)},
        {Gx, gx_export::BeginDraw, "GXBeginDraw", as_proc(&gx_begin_draw)},
        {Gx, gx_export::EndDraw, "GXEndDraw", as_proc(&gx_end_draw)},
        {Gx, gx_export::OpenInput, "GXOpenInput", as_proc(&gx_open_input)},
        {Gx, gx_export::CloseInput, "GXCloseInput", as_proc(&gx_close_input)},
        {Gx, gx_export::GetDisplayProperties, "GXGetDisplayProperties", as_proc(&gx_properties)},
        {Gx, gx_export::GetDefaultKeys, "GXGetDefaultKeys", as_proc(&gx_default_keys)},
        {Gx, gx_export::Suspend, "GXSuspend", as_proc(&gx_suspend)},
        {Gx, gx_export::Resume, "GXResume", as_proc(&gx_resume)},
        {Gx, gx_export::SetViewport, "GXSetViewport", as_proc(&gx_set_viewport)},
        {Gx, gx_export::IsDisplayDRAMBuffer, "GXIsDisplayDRAMBuffer", as_proc(&gx_is_dram)},
        {Gxdma, u"IsDMAReady", "IsDMAReady", as_proc(&dma_ready)},
        {Gxdma, u"DmaDRAMtoVRAM", "DmaDRAMtoVRAM", as_proc(&dma_to_vram)},
        {Gxdma, u"DmaVRAMtoDRAM", "DmaVRAMtoDRAM", as_proc(&dma_to_dram)},
        {CoreLink, u"AtiCore_ProcessAttach", "ProcessAttach", as_proc(&chip_attach)},
        {CoreLink, u"AtiCore_ProcessDetach", "ProcessDetach", as_proc(&chip_detach)},
        {CoreLink, u"AtiCore_AllocateSurface", "AllocateSurface", as_proc(&chip_allocate_surface)},
        {CoreLink, u"AtiCore_DestroySurface", "DestroySurface", as_proc(&chip_destroy_surface)},
        {CoreLink, u"AtiCore_AllocOverlay", "AllocOverlay", as_proc(&chip_alloc_overlay)},
        {CoreLink, u"AtiCore_SetupOverlay", "SetupOverlay", as_proc(&chip_setup_overlay)},
        {CoreLink, u"AtiCore_SetOverlayPos", "SetOverlayPos", as_proc(&chip_overlay_pos)},
        {CoreLink, u"AtiCore_SetOverlayOnOff", "SetOverlayOnOff", as_proc(&chip_overlay_on_off)},
        {CoreLink, u"AtiCore_ReleaseOverlay", "ReleaseOverlay", as_proc(&chip_release_overlay)},
        {CoreLink, u"AtiCore_WaitComplete", "WaitComplete", as_proc(&chip_wait_complete)},
        {CoreLink, u"AtiCore_SetupMemoryTransfer", "SetupMemoryTransfer", as_proc(&chip_setup_transfer)},
        {CoreLink, u"AtiCore_TerminateMemoryTransfer", "TerminateMemoryTransfer", as_proc(&chip_terminate_transfer)},
    };
    // Appends the 16 stubs after the exports that do real work.
    add_chip_stubs(v, std::make_index_sequence<chip_stub_names.size()>());
    return v;
  }();
  return list;
}

// A handle belongs to a library only if it is the address of that library's marker byte; anything
// else is not emulated.
std::optional<Library> library_of(HMODULE module) {
  for (int i = 0; i < library_count; ++i)
    if (module == reinterpret_cast<HMODULE>(&markers[i])) return static_cast<Library>(i);
  return std::nullopt;
}

// Matches the file name only, ignoring case; paths must already be removed.
std::optional<Library> library_named(std::string_view name) {
  for (int i = 0; i < library_count; ++i)
    if (lower(std::string(name)) == lower(library_names[i])) return static_cast<Library>(i);
  return std::nullopt;
}

}  // namespace

// Reduces a path to its file name and supplies ".dll" when no dot is present, so "\Windows\GX"
// becomes "GX.dll" and matches gx.dll.
HMODULE load_emulated_library(std::u16string_view file_name) {
  std::u16string name(file_name);
  std::size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  std::string narrow = platform::utf16_to_utf8(name);
  if (narrow.find('.') == std::string::npos) narrow += ".dll";
  std::optional<Library> library = library_named(narrow);
  // Unknown libraries, and known ones the profile does not list, give null without counting a
  // load.
  if (!library) return nullptr;
  const Profile& p = profile();
  if (!listed(p, *library)) return nullptr;
  std::lock_guard lock(state_mutex);
  // Every load of a library returns the same handle; only its count grows.
  ++state().counts[*library].loads;
  return reinterpret_cast<HMODULE>(&markers[*library]);
}

bool free_emulated_library(HMODULE module) {
  std::optional<Library> library = library_of(module);
  if (!library) return false;
  std::lock_guard lock(state_mutex);
  LibraryCounts& counts = state().counts[*library];
  // A library opens as many times as it is loaded, so frees beyond the loads fail and leave the
  // counts alone.
  if (counts.frees >= counts.loads) return false;
  ++counts.frees;
  return true;
}

// Unknown names give zero counts, not an error.
LibraryCounts library_counts(std::string_view name) {
  std::optional<Library> library = library_named(name);
  std::lock_guard lock(state_mutex);
  return library ? state().counts[*library] : LibraryCounts{};
}

std::vector<std::string> library_calls(std::string_view name) {
  std::optional<Library> library = library_named(name);
  std::lock_guard lock(state_mutex);
  return library ? state().calls[*library] : std::vector<std::string>{};
}

bool all_keys() {
  std::lock_guard lock(state_mutex);
  return state().all_keys;
}

std::optional<DWORD> full_screen_state(HWND window) {
  std::lock_guard lock(state_mutex);
  State& s = state();
  auto found = s.full_screen.find(window);
  return found == s.full_screen.end() ? std::nullopt : std::optional<DWORD>(found->second);
}

std::optional<ChipOverlay> chip_overlay() {
  std::lock_guard lock(state_mutex);
  return state().overlay;
}

}  // namespace platform::device

// Loads with no flags, through the same path as LoadLibraryExW.
HMODULE LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName) {
  using namespace platform::device;
  std::optional<Library> library = library_of(module);
  // A handle that is neither an emulated library nor a host library is rejected.
  const bool host = !library && platform::kernel::is_host_library(module);
  if (!library && !host) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Values below 0x10000 are null or ordinals in the MAKEINTRESOURCE form; only names are looked
  // up.
  if (reinterpret_cast<std::uintptr_t>(procName) < 0x10000) {  // null, or an ordinal: none are exported
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (host)
    return reinterpret_cast<FARPROC>(
        reinterpret_cast<void (*)()>(platform::kernel::host_library_export(module, procName)));
  {
    std::lock_guard lock(state_mutex);
    const LibraryCounts& counts = state().counts[*library];
    // A freed library gives no exports even though its handle is still recognized.
    if (counts.loads <= counts.frees) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  const Profile& p = profile();
  for (const Export& e : exports()) {
    if (e.library != *library || e.name != procName) continue;
    // An export named in omit, or GXIsDisplayDRAMBuffer with gx.dram = absent, is reported missing
    // as if the library never had it.
    bool absent = omitted(p, e.plain) || (e.plain == "GXIsDisplayDRAMBuffer" && p.value("gx.dram") == "absent");
    // Names are unique per library, so stopping the search here leads straight to the not-found
    // error.
    if (absent) break;
    return e.function;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}
