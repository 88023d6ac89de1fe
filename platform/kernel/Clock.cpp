// The device clock behind the time calls: host UTC plus the device offset kept in state/clock, the
// profile's time zone ("host", "UTC", "+hh:mm", "-hh:mm") and the monotonic tick count. A test hook
// (ClockHook.h) replaces all of it inside one process. The host's local time is consulted only for
// its UTC offset under the "host" zone; never for calendar conversion.
#include "platform/kernel/Clock.h"

#include <sys/inotify.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/ClockHook.h"
#include "platform/kernel/FolderWatch.h"
#include "platform/kernel/StateFile.h"
#include "win32/kernel.h"

namespace platform::clock {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerMillisecond = 10'000;
// 1 January 1970 in ticks since 1 January 1601.
constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;
constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();

std::mutex hook_mutex;
std::shared_ptr<Hook> installed_hook;

std::shared_ptr<Hook> current_hook() {
  std::lock_guard lock(hook_mutex);
  return installed_hook;
}

// Keeps every instant a valid file time (0 .. 2^63 - 1) whatever offset is applied.
std::uint64_t shifted(std::uint64_t ticks, std::int64_t delta) {
  std::int64_t base = ticks > static_cast<std::uint64_t>(kMaxTicks) ? kMaxTicks : static_cast<std::int64_t>(ticks);
  if (delta > 0 && base > kMaxTicks - delta) return kMaxTicks;
  if (delta < 0 && base < -delta) return 0;
  return static_cast<std::uint64_t>(base + delta);
}

std::uint64_t host_utc_ticks() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(kUnixEpochTicks + static_cast<std::int64_t>(now.tv_sec) * kTicksPerSecond +
                                    now.tv_nsec / 100);
}

template <class Number>
bool parse_number(std::string_view text, Number& out) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

std::int64_t host_zone_offset(std::uint64_t utc) {
  std::int64_t since_unix = static_cast<std::int64_t>(utc) - kUnixEpochTicks;
  std::int64_t seconds = since_unix / kTicksPerSecond - (since_unix % kTicksPerSecond < 0 ? 1 : 0);
  time_t instant = static_cast<time_t>(seconds);
  tm broken{};
  if (!localtime_r(&instant, &broken)) return 0;
  return static_cast<std::int64_t>(broken.tm_gmtoff) * kTicksPerSecond;
}

// "+hh:mm" / "-hh:mm"; anything else is not a fixed offset.
bool parse_fixed_zone(std::string_view zone, std::int64_t& offset) {
  auto digit = [&](std::size_t at) { return zone[at] >= '0' && zone[at] <= '9' ? zone[at] - '0' : -1; };
  if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return false;
  if (digit(1) < 0 || digit(2) < 0 || digit(4) < 0 || digit(5) < 0) return false;
  int hours = digit(1) * 10 + digit(2);
  int minutes = digit(4) * 10 + digit(5);
  if (hours > 14 || minutes > 59) return false;
  offset = (static_cast<std::int64_t>(hours) * 60 + minutes) * 60 * kTicksPerSecond;
  if (zone[0] == '-') offset = -offset;
  return true;
}

constexpr char kOffsetFileName[] = "clock";

// The offset file state/clock, re-read whenever the file on disk is replaced, so that a
// `bellwick-device clock set` reaches running programs at once.
class OffsetFile {
 public:
  std::int64_t read() {
    std::lock_guard lock(mutex_);
    follow_device();
    std::string text;
    switch (file_.refresh(text)) {
      case kernel::StateFile::Look::unchanged:
        break;
      case kernel::StateFile::Look::read:
        offset_ms_ = 0;
        parse_number(text, offset_ms_);
        break;
      case kernel::StateFile::Look::missing:
      case kernel::StateFile::Look::failed:
        offset_ms_ = 0;
        break;
    }
    return offset_ms_;
  }

  bool write(std::int64_t offset_ms) {
    std::lock_guard lock(mutex_);
    follow_device();
    if (!file_.replace(std::to_string(offset_ms) + "\n")) return false;
    offset_ms_ = offset_ms;
    return true;
  }

  bool remove() {
    std::lock_guard lock(mutex_);
    follow_device();
    std::error_code failure;
    std::filesystem::remove(file_.path(), failure);
    return !failure;
  }

 private:
  void follow_device() {
    unsigned generation = device::generation();
    if (generation == generation_) return;
    generation_ = generation;
    file_ = kernel::StateFile(device::state_dir() / kOffsetFileName);
  }

  std::mutex mutex_;
  unsigned generation_ = 0;
  kernel::StateFile file_;
  std::int64_t offset_ms_ = 0;
};

OffsetFile& offset_file() {
  static OffsetFile* instance = new OffsetFile;  // never destroyed: threads may read the clock at exit
  return *instance;
}

void announce_to_listeners();

// Tells the listeners of watch_jumps when state/clock of the current device changes; the
// watch's thread is started by the first waiter.
class JumpWatch {
 public:
  void watch(void (*listener)()) {
    {
      std::lock_guard lock(mutex_);
      if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
      unsigned generation = device::generation();
      if (generation == watched_generation_) return;
      if (!folder_.watch(device::state_dir())) return;
      watched_generation_ = generation;
    }
    // Another device has another clock.
    announce();
  }

  void announce() {
    std::vector<void (*)()> listeners;
    {
      std::lock_guard lock(mutex_);
      listeners = listeners_;
    }
    for (auto listener : listeners) listener();
  }

 private:
  std::mutex mutex_;
  std::vector<void (*)()> listeners_;
  unsigned watched_generation_ = 0;
  // The replacement of the file (rename), its removal, and writing it in place.
  kernel::FolderWatch folder_{kOffsetFileName, IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_CLOSE_WRITE,
                              announce_to_listeners};
};

JumpWatch& jump_watch() {
  static JumpWatch* instance = new JumpWatch;  // never destroyed: its thread runs until the process ends
  return *instance;
}

void announce_to_listeners() { jump_watch().announce(); }

std::int64_t tick_offset() {
  std::int64_t offset = 0;
  parse_number(device::profile().value("tick_offset"), offset);
  return offset;
}

}  // namespace

std::shared_ptr<Hook> exchange_hook(std::shared_ptr<Hook> hook) {
  {
    std::lock_guard lock(hook_mutex);
    installed_hook.swap(hook);
  }
  announce_jump();
  return hook;
}

void announce_jump() { jump_watch().announce(); }

void watch_jumps(void (*listener)()) { jump_watch().watch(listener); }

std::int64_t zone_offset(std::uint64_t utc) {
  const std::string& zone = device::profile().time_zone;
  if (zone == "host") return host_zone_offset(utc);
  std::int64_t fixed = 0;
  if (parse_fixed_zone(zone, fixed)) return fixed;
  return 0;  // "UTC" and anything unreadable
}

std::uint64_t utc_now() {
  if (auto hook = current_hook()) return hook->utc_now();
  std::int64_t offset_ms = device_offset_ms();
  std::int64_t limit = kMaxTicks / kTicksPerMillisecond;
  if (offset_ms > limit) offset_ms = limit;
  if (offset_ms < -limit) offset_ms = -limit;
  return shifted(host_utc_ticks(), offset_ms * kTicksPerMillisecond);
}

std::int64_t local_offset(std::uint64_t utc) {
  if (auto hook = current_hook()) return hook->local_offset();
  return zone_offset(utc);
}

std::uint64_t local_now() {
  std::uint64_t utc = utc_now();
  return shifted(utc, local_offset(utc));
}

std::uint32_t tick_count() {
  if (auto hook = current_hook()) return hook->tick_count();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t milliseconds =
      static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
  return static_cast<std::uint32_t>(milliseconds + static_cast<std::uint64_t>(tick_offset()));
}

void sleep(std::uint32_t milliseconds) {
  if (auto hook = current_hook()) return hook->sleep(milliseconds);
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t device_offset_ms() { return offset_file().read(); }

bool set_local_now(std::uint64_t local_ticks) {
  if (local_ticks > static_cast<std::uint64_t>(kMaxTicks)) return false;
  // The UTC instant whose local time is the one asked for; the second step settles a
  // time-zone rule whose offset differs between the guess and the answer.
  std::uint64_t utc = shifted(local_ticks, -zone_offset(local_ticks));
  utc = shifted(local_ticks, -zone_offset(utc));
  std::int64_t difference = static_cast<std::int64_t>(utc) - static_cast<std::int64_t>(host_utc_ticks());
  // Rounded up to whole milliseconds: right after setting, the clock never reads earlier than what was
  // set (a clock set to midnight must not show the day before).
  std::int64_t offset_ms = difference / kTicksPerMillisecond;
  if (difference % kTicksPerMillisecond > 0) ++offset_ms;
  return offset_file().write(offset_ms);
}

bool reset_device_offset() { return offset_file().remove(); }

static std::optional<SYSTEMTIME> fields_of(std::uint64_t ticks) {
  FILETIME file_time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME fields{};
  if (!FileTimeToSystemTime(&file_time, &fields)) return std::nullopt;
  return fields;
}

std::string moment_text(std::uint64_t moment) {
  std::optional<SYSTEMTIME> fields = fields_of(moment);
  if (!fields) return "(out of range)";
  char text[40];
  int length = std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", fields->wYear, fields->wMonth,
                             fields->wDay, fields->wHour, fields->wMinute, fields->wSecond);
  if (fields->wMilliseconds != 0)
    std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%03u", fields->wMilliseconds);
  return text;
}

std::optional<std::uint64_t> parse_moment(std::string_view text) {
  constexpr std::string_view pattern = "0000-00-00 00:00:00.000";
  constexpr std::size_t lengths[] = {16, 19, 23};
  if (std::find(std::begin(lengths), std::end(lengths), text.size()) == std::end(lengths)) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == '0' ? !digit : text[i] != pattern[i]) return std::nullopt;
  }
  auto field = [&](std::size_t at, std::size_t length) {
    WORD value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = static_cast<WORD>(value * 10 + (text[i] - '0'));
    return value;
  };
  SYSTEMTIME fields{field(0, 4), field(5, 2), 0, field(8, 2), field(11, 2), field(14, 2), 0, 0};
  if (text.size() >= 19) fields.wSecond = field(17, 2);
  if (text.size() == 23) fields.wMilliseconds = field(20, 3);
  FILETIME file_time{};
  if (!SystemTimeToFileTime(&fields, &file_time)) return std::nullopt;
  return (static_cast<std::uint64_t>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
}

}  // namespace platform::clock
