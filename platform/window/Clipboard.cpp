// Serves: OpenClipboard, CloseClipboard, EmptyClipboard, SetClipboardData, GetClipboardData,
// IsClipboardFormatAvailable, GetClipboardOwner, GetOpenClipboardWindow.
// One clipboard for every process of the device: state/clipboard, rewritten whole under the
// lock state/clipboard.lock, holds who has it open (a thread of a process), the window that
// emptied it last and every format with its bytes:
//   bellwick-clipboard 1
//   holder PID START THREAD WINDOW    or  holder -
//   owner PID START WINDOW            or  owner -
//   format NUMBER SIZE, a line break, SIZE bytes, a line break (once per format)
// A holder whose process or thread has ended holds nothing, so a program that died with the
// clipboard open does not lock out the others. A file that cannot be read counts as an
// empty clipboard nobody holds.
// The local blocks the clipboard owns in a process (those SetClipboardData took, the copies
// GetClipboardData made) stay valid until the clipboard is closed or emptied; then it frees
// them. A format holds at most 1 MiB, the whole clipboard 4 MiB.
// Not supported: delayed rendering (a NULL block), registered formats, enumerating the
// formats, clipboard viewers and their messages, text conversions between CF_TEXT and
// CF_UNICODETEXT.
#include "win32/clipboard.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/StateFile.h"
#include "platform/window/WindowTable.h"

namespace platform::window {
namespace {

constexpr std::string_view header = "bellwick-clipboard 1\n";
constexpr std::size_t largest_format = std::size_t{1} << 20;
constexpr std::size_t largest_store = std::size_t{4} << 20;

struct Holder {
  ProcessId process;
  DWORD thread = 0;
  HWND window = nullptr;
};

struct Owner {
  ProcessId process;
  HWND window = nullptr;
};

struct Store {
  std::optional<Holder> holder;
  std::optional<Owner> owner;
  std::map<UINT, std::string> formats;
};

// Reads the text from the front of `rest` as it goes.
class Reader {
 public:
  explicit Reader(std::string_view text) : rest_(text) {}

  bool literal(std::string_view word) {
    if (!rest_.starts_with(word)) return false;
    rest_.remove_prefix(word.size());
    return true;
  }
  template <class Number>
  bool number(Number& out) {
    if (!literal(" ")) return false;
    auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), out);
    if (error != std::errc() || end == rest_.data()) return false;
    rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
    return true;
  }
  bool window(HWND& out) {
    std::uintptr_t value = 0;
    if (!number(value)) return false;
    out = reinterpret_cast<HWND>(value);
    return true;
  }
  bool bytes(std::size_t count, std::string& out) {
    if (rest_.size() < count) return false;
    out.assign(rest_.substr(0, count));
    rest_.remove_prefix(count);
    return true;
  }
  bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

std::optional<Store> parse(std::string_view text) {
  Reader in(text);
  Store store;
  if (!in.literal(header) || !in.literal("holder")) return std::nullopt;
  if (!in.literal(" -")) {
    Holder holder;
    if (!in.number(holder.process.pid) || !in.number(holder.process.start_time) || !in.number(holder.thread) ||
        !in.window(holder.window))
      return std::nullopt;
    store.holder = holder;
  }
  if (!in.literal("\nowner")) return std::nullopt;
  if (!in.literal(" -")) {
    Owner owner;
    if (!in.number(owner.process.pid) || !in.number(owner.process.start_time) || !in.window(owner.window))
      return std::nullopt;
    store.owner = owner;
  }
  if (!in.literal("\n")) return std::nullopt;
  while (!in.empty()) {
    UINT format = 0;
    std::size_t size = 0;
    std::string bytes;
    if (!in.literal("format") || !in.number(format) || !in.number(size) || size > largest_format || !in.literal("\n") ||
        !in.bytes(size, bytes) || !in.literal("\n"))
      return std::nullopt;
    store.formats[format] = std::move(bytes);
  }
  return store;
}

std::string handle_text(HWND window) { return std::to_string(reinterpret_cast<std::uintptr_t>(window)); }

std::string format(const Store& store) {
  std::string text(header);
  text += "holder";
  if (const std::optional<Holder>& h = store.holder)
    text += " " + std::to_string(h->process.pid) + " " + std::to_string(h->process.start_time) + " " +
            std::to_string(h->thread) + " " + handle_text(h->window);
  else
    text += " -";
  text += "\nowner";
  if (const std::optional<Owner>& o = store.owner)
    text += " " + std::to_string(o->process.pid) + " " + std::to_string(o->process.start_time) + " " +
            handle_text(o->window);
  else
    text += " -";
  text += "\n";
  for (const auto& [number, bytes] : store.formats) {
    text += "format " + std::to_string(number) + " " + std::to_string(bytes.size()) + "\n";
    text += bytes;
    text += "\n";
  }
  return text;
}

// The clipboard's file under its lock for the scope.
class Access final {
 public:
  explicit Access(kernel::LockMode mode) : dir_(device::state_dir()), lock_(dir_ / "clipboard.lock", mode) {}

  bool ok() const { return lock_.held(); }

  Store read() const {
    std::string text;
    if (kernel::read_file(dir_ / "clipboard", text) != kernel::ReadResult::read) return {};
    return parse(text).value_or(Store{});
  }

  bool write(const Store& store) const { return kernel::replace_file(dir_ / "clipboard", format(store)); }

 private:
  std::filesystem::path dir_;
  kernel::StateLock lock_;
};

bool thread_alive(const ProcessId& process, DWORD thread) {
  if (!is_alive(process)) return false;
  std::error_code ignored;
  return std::filesystem::exists("/proc/" + std::to_string(process.pid) + "/task/" + std::to_string(thread), ignored);
}

// Whoever holds it open, when that thread still runs.
const Holder* live_holder(const Store& store) {
  if (!store.holder || !thread_alive(store.holder->process, store.holder->thread)) return nullptr;
  return &*store.holder;
}

bool held_by_caller(const Store& store) {
  return store.holder && store.holder->process == this_process() && store.holder->thread == GetCurrentThreadId();
}

// The local blocks the clipboard owns in this process while it is open here.
struct Blocks {
  std::mutex mutex;
  std::vector<HLOCAL> owned;
  std::map<UINT, HLOCAL> by_format;  // the block GetClipboardData answers for a format
};

Blocks& blocks() {
  static auto* instance = new Blocks;
  return *instance;
}

void free_blocks() {
  std::vector<HLOCAL> owned;
  {
    std::lock_guard lock(blocks().mutex);
    owned.swap(blocks().owned);
    blocks().by_format.clear();
  }
  for (HLOCAL block : owned) LocalFree(block);
}

void keep_block(UINT format, HLOCAL block) {
  std::lock_guard lock(blocks().mutex);
  if (std::find(blocks().owned.begin(), blocks().owned.end(), block) == blocks().owned.end())
    blocks().owned.push_back(block);
  blocks().by_format[format] = block;
}

HLOCAL kept_block(UINT format) {
  std::lock_guard lock(blocks().mutex);
  auto found = blocks().by_format.find(format);
  return found == blocks().by_format.end() ? nullptr : found->second;
}

// The store when the calling thread holds the clipboard open; else ERROR_CLIPBOARD_NOT_OPEN.
std::optional<Store> read_held(const Access& access) {
  if (!access.ok()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  Store store = access.read();
  if (!held_by_caller(store)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return std::nullopt;
  }
  return store;
}

bool write_or_fail(const Access& access, const Store& store) {
  if (access.write(store)) return true;
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

// The size of a live local block; nullopt for anything else.
std::optional<std::size_t> block_size(HLOCAL block) {
  const DWORD saved = GetLastError();
  SetLastError(ERROR_SUCCESS);
  const SIZE_T size = LocalSize(block);
  const bool live = size != 0 || GetLastError() != ERROR_INVALID_HANDLE;
  SetLastError(saved);
  if (!live) return std::nullopt;
  return size;
}

}  // namespace
}  // namespace platform::window

using namespace platform::window;

BOOL OpenClipboard(HWND owner) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Access access(platform::kernel::LockMode::exclusive);
  if (!access.ok()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  Store store = access.read();
  const bool again = held_by_caller(store);
  if (!again && live_holder(store)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  store.holder = Holder{this_process(), GetCurrentThreadId(), owner};
  if (!write_or_fail(access, store)) return FALSE;
  // Blocks left from an opening whose thread ended without closing.
  if (!again) free_blocks();
  return TRUE;
}

BOOL CloseClipboard() {
  Access access(platform::kernel::LockMode::exclusive);
  std::optional<Store> store = read_held(access);
  if (!store) return FALSE;
  store->holder.reset();
  if (!write_or_fail(access, *store)) return FALSE;
  free_blocks();
  return TRUE;
}

BOOL EmptyClipboard() {
  Access access(platform::kernel::LockMode::exclusive);
  std::optional<Store> store = read_held(access);
  if (!store) return FALSE;
  store->formats.clear();
  store->owner = Owner{this_process(), store->holder->window};
  if (!write_or_fail(access, *store)) return FALSE;
  free_blocks();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory) {
  Access access(platform::kernel::LockMode::exclusive);
  std::optional<Store> store = read_held(access);
  if (!store) return nullptr;
  if (format == 0 || !memory) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::optional<std::size_t> size = block_size(memory);
  if (!size) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::size_t others = 0;
  for (const auto& [number, bytes] : store->formats)
    if (number != format) others += bytes.size();
  if (*size > largest_format || others + *size > largest_store) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  store->formats[format].assign(static_cast<const char*>(memory), *size);
  if (!write_or_fail(access, *store)) return nullptr;
  keep_block(format, memory);
  return memory;
}

HANDLE GetClipboardData(UINT format) {
  Access access(platform::kernel::LockMode::shared);
  std::optional<Store> store = read_held(access);
  if (!store) return nullptr;
  auto found = store->formats.find(format);
  if (found == store->formats.end()) return nullptr;
  if (HLOCAL kept = kept_block(format)) return kept;
  HLOCAL copy = LocalAlloc(LMEM_MOVEABLE, found->second.size());
  if (!copy) return nullptr;
  std::memcpy(copy, found->second.data(), found->second.size());
  keep_block(format, copy);
  return copy;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  Access access(platform::kernel::LockMode::shared);
  if (!access.ok()) return FALSE;
  return access.read().formats.count(format) ? TRUE : FALSE;
}

HWND GetClipboardOwner() {
  Access access(platform::kernel::LockMode::shared);
  if (!access.ok()) return nullptr;
  std::optional<Owner> owner = access.read().owner;
  if (!owner || owner->process != this_process() || !IsWindow(owner->window)) return nullptr;
  return owner->window;
}

HWND GetOpenClipboardWindow() {
  Access access(platform::kernel::LockMode::shared);
  if (!access.ok()) return nullptr;
  Store store = access.read();
  const Holder* holder = live_holder(store);
  return holder ? holder->window : nullptr;
}
