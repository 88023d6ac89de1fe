// What the installer's four hooks do around installing and removing the product: clear the
// wake-up registrations an earlier copy of the clock program left, register the clock
// program's first start a minute after installation, register and remove the home-screen
// item (not on a Smartphone), and close a running clock program before its files go.
// Nothing here reports failure to the installer, which must always go on; every failure
// is logged instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "setup/RunningClock.h"

class InstallerHooks final {
 public:
  explicit InstallerHooks(RunningClock::Waits waits = {});

  void install_init();
  void install_exit();
  void uninstall_init();
  void uninstall_exit();

  // The name of the first root folder that is a storage card and not the start of the My
  // Documents path; empty when there is none.
  static std::u16string find_storage_card();
  // Removes every event registration of the clock program on a storage card and in the
  // Program Files folder.
  static void clear_event_registrations();
  // Writes or deletes the home-screen item's key and tells the windows; nothing on a
  // Smartphone.
  void set_today_item(bool register_item);
  // Registers the clock program to start 60 seconds from now, or clears its start.
  static void set_start_time(bool register_start);
  // Asked of the device once per object, as the library asks once per load.
  bool is_smartphone();

  // "\Program Files\Marn\Bellwick\Bellwick.exe" on the device.
  static std::u16string clock_program();

 private:
  RunningClock::Waits waits_;
  std::optional<bool> smartphone_;
};
