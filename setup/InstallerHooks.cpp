/*
 * Carries out the installer's four hooks through the registry, the run-at-event and run-at-time
 * stores and a broadcast to the windows. Installing first clears the clock program's event
 * registrations under Program Files and on a storage card. After the copy it writes the
 * home-screen item and a start one minute ahead. Removing first closes a running clock through
 * RunningClock and deletes the item, then clears the clock's events and its start. Each step logs
 * its own failure and goes on, so one failed call never skips the later ones.
 */
#include "setup/InstallerHooks.h"

#include <array>
#include <cstdint>

#include "base/DateTime.h"
#include "base/Log.h"
#include "base/Path.h"
#include "win32/kernel.h"
#include "win32/notify.h"
#include "win32/registry.h"
#include "win32/shell.h"
#include "win32/window.h"

namespace {

constexpr char16_t kProgramFolder[] = u"%program_files%/Marn/Bellwick/";
constexpr char16_t kClockFile[] = u"Bellwick.exe";
constexpr char16_t kTodayItemKey[] = u"Software\\Microsoft\\Today\\Items\\MarnBellwick";
constexpr char16_t kTodayItemLibrary[] = u"MarnBellwickToday.dll";
// The home screen reads its items again on this setting change.
constexpr WPARAM kTodayItemsChanged = 0xF2;

struct NumberValue {
  const char16_t* name;
  DWORD value;
};
// Written as REG_DWORD values in this order after the DLL string; a value that fails is logged and
// the rest are still written.
constexpr std::array<NumberValue, 3> kTodayItemNumbers{{{u"Enabled", 1}, {u"Selectability", 1}, {u"Type", 4}}};

// Each line reads "InstallerHooks::<place>: <what> failed (<code>)"; the tests search the log for
// these texts, so changing the wording breaks them.
void log_failure(const char* place, std::u16string_view what, std::uint64_t code) {
  os::Log::get() << "InstallerHooks::" << place << ": " << what << " failed (" << code << ")\n";
}

// NOTIFICATION_EVENT_NONE drops the event registrations of this exact path only, so each folder a
// copy could live in needs its own call.
void clear_events(const char* place, const std::u16string& program) {
  if (!CeRunAppAtEvent(program.c_str(), NOTIFICATION_EVENT_NONE))
    log_failure(place, u"clearing the events of " + program, GetLastError());
}

void write_today_item() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Opens the key when it exists and creates it otherwise; the disposition is not looked at.
  LONG result =
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTodayItemKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
  if (result != ERROR_SUCCESS) {
    // Nothing is written and nothing is closed, because no key was opened.
    log_failure("set_today_item", kTodayItemKey, static_cast<std::uint64_t>(result));
    return;
  }
  const std::u16string library = kTodayItemLibrary;
  // The size is in bytes and counts the terminating null: the 21 characters of the library name
  // give (21 + 1) * 2 = 44.
  result = RegSetValueExW(key, u"DLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                          static_cast<DWORD>((library.size() + 1) * sizeof(char16_t)));
  if (result != ERROR_SUCCESS) log_failure("set_today_item", u"DLL", static_cast<std::uint64_t>(result));
  for (const NumberValue& number : kTodayItemNumbers) {
    result = RegSetValueExW(key, number.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number.value),
                            sizeof(number.value));
    if (result != ERROR_SUCCESS) log_failure("set_today_item", number.name, static_cast<std::uint64_t>(result));
  }
  // Reached even when some values failed, so the opened key is always closed.
  RegCloseKey(key);
}

}  // namespace

InstallerHooks::InstallerHooks(RunningClock::Waits waits) : waits_(waits) {}

// Runs before the files are copied, so a wake-up left by an earlier copy is gone before the new
// program can be started by it.
void InstallerHooks::install_init() { clear_event_registrations(); }

void InstallerHooks::install_exit() {
  // The item first, then the first start a minute ahead.
  set_today_item(true);
  set_start_time(true);
}

void InstallerHooks::uninstall_init() {
  // The clock gets the word "close" before its files go; waits_ bounds how long the removal can be
  // held up by a clock that does not end.
  RunningClock::close(clock_program(), u"close", waits_);
  set_today_item(false);
}

void InstallerHooks::uninstall_exit() {
  // Clears only the Program Files path; the storage-card paths are cleared by
  // clear_event_registrations alone.
  clear_events("uninstall_exit", clock_program());
  set_start_time(false);
}

std::u16string InstallerHooks::clock_program() { return os::expand_path(kProgramFolder) + kClockFile; }

std::u16string InstallerHooks::find_storage_card() {
  // The card that holds My Documents (or My Documents itself) is the device's own memory:
  // the root folder its path begins with, compared as the file system compares names.
  const std::u16string personal = os::special_folder_path(CSIDL_PERSONAL);
  // Leading separators are stripped, so "\My Documents\x" becomes "My Documents\x" and the first
  // segment, lower-cased, is "my documents".
  std::u16string_view within = personal;
  while (!within.empty() && (within.front() == u'\\' || within.front() == u'/')) within.remove_prefix(1);
  // With no separator left, find_first_of gives npos and the whole rest is taken.
  const std::u16string my_documents = liba::to_lower(within.substr(0, within.find_first_of(u"\\/")));
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW(u"\\*", &entry);
  if (find == INVALID_HANDLE_VALUE) {
    log_failure("find_storage_card", u"listing the root folder", GetLastError());
    return {};
  }
  std::u16string card;
  // A continue in this do-while jumps to the condition, so FindNextFileW still moves to the next
  // entry.
  do {
    // A root entry counts as a card only when both attributes are set.
    constexpr DWORD kCard = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;
    if ((entry.dwFileAttributes & kCard) != kCard) continue;
    const std::u16string name = entry.cFileName;
    if (liba::to_lower(name) == my_documents) continue;
    card = name;
    // The first entry in listing order that passes wins; later cards are not looked at.
    break;
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return card;
}

void InstallerHooks::clear_event_registrations() {
  const std::u16string program_files = os::special_folder_path(CSIDL_PROGRAM_FILES);
  const std::u16string card = find_storage_card();
  if (!card.empty()) {
    // For card "Storage Card" and Program Files "\Program Files" this gives "\Storage Card\Program
    // Files\Marn\Bellwick\Bellwick.exe".
    clear_events("clear_event_registrations", u"\\" + card + program_files + u"\\Marn\\Bellwick\\Bellwick.exe");
    clear_events("clear_event_registrations", u"\\" + card + u"\\Marn\\Bellwick\\Bellwick.exe");
  }
  clear_events("clear_event_registrations", program_files + u"\\Marn\\Bellwick\\Bellwick.exe");
}

bool InstallerHooks::is_smartphone() {
  if (!smartphone_) {
    WCHAR type[64] = {};
    // sizeof(type) is 128, the buffer's size in bytes; when the call fails, type stays empty, the
    // answer is false and that answer is cached too.
    if (!SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(type), type, 0))
      log_failure("is_smartphone", u"SPI_GETPLATFORMTYPE", GetLastError());
    os::Log::get() << "static_capability_is_smartphone=" << std::u16string_view(type) << "\n";
    smartphone_ = liba::to_lower(type) == u"smartphone";
  }
  return *smartphone_;
}

void InstallerHooks::set_today_item(bool register_item) {
  // On a Smartphone neither the key nor the broadcast is touched.
  if (is_smartphone()) return;
  if (register_item) {
    write_today_item();
  } else if (const LONG result = RegDeleteKeyW(HKEY_LOCAL_MACHINE, kTodayItemKey); result != ERROR_SUCCESS) {
    log_failure("set_today_item", u"deleting the item key", static_cast<std::uint64_t>(result));
  }
  // Posted after writing and after deleting alike, even when the registry step failed.
  if (!PostMessageW(HWND_BROADCAST, WM_WININICHANGE, kTodayItemsChanged, 0))
    log_failure("set_today_item", u"WM_WININICHANGE", GetLastError());
}

void InstallerHooks::set_start_time(bool register_start) {
  const std::u16string program = clock_program();
  if (!register_start) {
    // A null time drops the program's start.
    if (!CeRunAppAtTime(program.c_str(), nullptr)) log_failure("set_start_time", u"clearing", GetLastError());
    return;
  }
  os::DateTime start = os::DateTime::now();
  // At 23:59:30 on 31 December this gives 00:00:30 on 1 January of the next year.
  if (!start.add_minutes(1)) {
    // 0 stands where no system error code applies.
    log_failure("set_start_time", u"now + 60 s", 0);
    return;
  }
  if (!CeRunAppAtTime(program.c_str(), &start.system_time()))
    log_failure("set_start_time", u"registering", GetLastError());
}
